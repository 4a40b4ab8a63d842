// The kit's file service: opening a file to read, and replacing a file safely, each done the
// way its system allows. The program names files and words its own messages; what differs
// between systems (close-on-exec, symbolic links, permissions and owners, device names) stays
// behind this interface, in kit/posix/ and kit/win32/.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <string>

namespace kit {

// The file at path opened to read its bytes as they are (no line ends translated), or null
// with error set to the system's error number (0 when it gave none). Where the system allows,
// it is opened close-on-exec, so that no program started meanwhile inherits it.
std::unique_ptr<std::istream> openToRead(const std::filesystem::path& path, int& error);

// A file written beside its target and moved onto it only once it is complete, so that the
// target is never left half written. On POSIX systems a symbolic link is followed (the file it
// points to is replaced, the link stays), and a file replaced hands on its permissions, and its
// owner where the process may give it away. Only a regular file is replaced: anything else (a
// directory, a device, a named pipe, none of which is opened) is refused, as is a folder that
// does not exist or cannot be written, or a file that cannot be replaced. Each refusal and
// failure raises ErrorException with refusal followed by the reason, leaving what is there
// untouched; a replacement not committed removes its temporary file.
class FileReplacement {
 public:
  // Looks at target and creates the temporary file beside what it leads to. Just before a
  // temporary file is made, naming is called with its name; it is called again with an empty
  // path when the name turned out to be taken by a file that is not this replacement's.
  FileReplacement(const std::filesystem::path& target, std::string refusal,
                  const std::function<void(const std::filesystem::path&)>& naming = {});
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // The temporary file, open for writing in binary; buffered, so that a write that fails is
  // found by commit.
  std::FILE* file() const { return file_; }

  // Flushes and closes the temporary file, then moves it onto the target. Raises when a write
  // failed or the move did; the temporary file is then removed.
  void commit();

  // Closes and removes the temporary file, unless it was committed.
  void discard();

 private:
  [[noreturn]] void refuse(const std::string& reason) const;

  std::filesystem::path target_;
  std::string refusal_;
  // The file replaced or created: target, or where its symbolic links lead.
  std::filesystem::path destination_;
  std::filesystem::path temporary_;
  std::FILE* file_ = nullptr;
  bool committed_ = false;
};

}  // namespace kit
