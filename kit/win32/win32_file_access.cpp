// The file service on Windows: files reached by their UTF-16 names; a replaced file hands
// nothing on, and a symbolic link is not followed.
#include <cerrno>
#include <fstream>
#include <ios>
#include <system_error>

#include "kit/error.h"
#include "kit/file_access.h"
#include "kit/file_access_system.h"
#include "kit/file_name.h"

namespace kit {

std::unique_ptr<std::istream> openToRead(const std::filesystem::path& path, int& error) {
  errno = 0;
  auto stream = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!*stream) {
    error = errno;
    return nullptr;
  }
  error = 0;
  return stream;
}

namespace file_system {

std::filesystem::path destinationOf(const std::filesystem::path& target, const std::string&) {
  return target;
}

// Only a file that could be written is replaced.
std::optional<ReplacedFacts> existingFile(const std::filesystem::path& destination,
                                          const std::string& refusal) {
  std::error_code error;
  if (std::filesystem::is_directory(destination, error))
    raiseError(refusal + "it is a directory");
  if (!std::filesystem::exists(destination, error))
    return std::nullopt;
  // Opened for appending, it is not changed.
  errno = 0;
  std::FILE* file = openFile(destination, "ab");
  if (file == nullptr)
    raiseError(refusal + reasonOf(errno));
  std::fclose(file);
  return ReplacedFacts{};
}

// Its name was free a moment ago.
std::FILE* createTemporary(const std::filesystem::path& temporary,
                           const std::optional<ReplacedFacts>&, const std::string& refusal) {
  errno = 0;
  std::FILE* file = openFile(temporary, "wb");
  if (file == nullptr)
    raiseError(refusal + reasonOf(errno));
  return file;
}

}  // namespace file_system
}  // namespace kit
