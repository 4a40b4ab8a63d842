// What the file service asks of each system, implemented in kit/posix/ and kit/win32/; the
// portable part in file_access.cpp builds the replacement from these steps. Each step that
// fails raises ErrorException with refusal followed by the reason.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <string>

namespace kit::file_system {

// The words for a system error number; 0 means it gave none.
inline std::string reasonOf(int error) {
  return error != 0 ? std::strerror(error) : "reason unknown";
}

// What a file already at the destination hands on to the file that replaces it: its
// permission bits, owner and group (where the system has them).
struct ReplacedFacts {
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

// The file at path opened as a file stream opens it, as openToRead does where the system has
// no better way.
std::unique_ptr<std::istream> openWithFileStream(const std::filesystem::path& path, int& error);

// The file that replacing target replaces: target itself, or the file its chain of symbolic
// links ends at, so that a link stays a link and the file it points to is replaced.
std::filesystem::path destinationOf(const std::filesystem::path& target,
                                    const std::string& refusal);

// The file already at destination, if any, which must be a regular file that could be written.
std::optional<ReplacedFacts> existingFile(const std::filesystem::path& destination,
                                          const std::string& refusal);

// Creates the temporary file for writing in binary, only if the name is free where the system
// can tell; null when it is taken. In place of an existing file it gets what that file hands
// on; a new file gets what any new file gets.
std::FILE* createTemporary(const std::filesystem::path& temporary,
                           const std::optional<ReplacedFacts>& existing,
                           const std::string& refusal);

}  // namespace kit::file_system
