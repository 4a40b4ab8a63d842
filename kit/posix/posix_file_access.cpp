// The file service on a POSIX system: files opened close-on-exec, symbolic links followed,
// and a replaced file's permissions and owner handed on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ios>
#include <system_error>

#include "kit/error.h"
#include "kit/file_access.h"
#include "kit/file_access_system.h"

// Where the C++ library allows, a file to read is opened close-on-exec into the same file
// buffer that a file stream has.
#if defined(__GLIBCXX__)
#include <ext/stdio_filebuf.h>
#endif

namespace kit {

#if defined(__GLIBCXX__)
namespace {

class DescriptorStream : public std::istream {
 public:
  explicit DescriptorStream(int descriptor)
      : std::istream(nullptr), buffer_(descriptor, std::ios::in | std::ios::binary) {
    rdbuf(&buffer_);
  }
  bool isOpen() const { return buffer_.is_open(); }

 private:
  __gnu_cxx::stdio_filebuf<char> buffer_;
};

}  // namespace

std::unique_ptr<std::istream> openToRead(const std::filesystem::path& path, int& error) {
  errno = 0;
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    error = errno;
    return nullptr;
  }
  auto stream = std::make_unique<DescriptorStream>(descriptor);
  if (!stream->isOpen()) {
    error = errno;
    ::close(descriptor);
    return nullptr;
  }
  error = 0;
  return stream;
}
#else
std::unique_ptr<std::istream> openToRead(const std::filesystem::path& path, int& error) {
  return file_system::openWithFileStream(path, error);
}
#endif

namespace file_system {
namespace {

[[noreturn]] void refuse(const std::string& refusal, const std::string& reason) {
  raiseError(refusal + reason);
}

// Only a regular file is replaced: a device, a named pipe or a socket is no place for the
// file, and renaming a file onto one would put a file in its place.
[[noreturn]] void notRegular(const std::string& refusal, mode_t mode) {
  if (S_ISDIR(mode))
    refuse(refusal, "it is a directory");
  std::string kind = "not a regular file";
  if (S_ISCHR(mode))
    kind = "a character device, not a regular file";
  else if (S_ISBLK(mode))
    kind = "a block device, not a regular file";
  else if (S_ISFIFO(mode))
    kind = "a named pipe, not a regular file";
  else if (S_ISSOCK(mode))
    kind = "a socket, not a regular file";
  refuse(refusal, "it is " + kind);
}

}  // namespace

// The temporary file goes beside the file the links end at, where renaming it onto that file
// is atomic.
std::filesystem::path destinationOf(const std::filesystem::path& target,
                                    const std::string& refusal) {
  // As many links as the system itself follows in one path before it gives up.
  constexpr int MOST_LINKS = 40;
  std::filesystem::path path = target;
  for (int links = 0;; links++) {
    struct stat facts {};
    if (::lstat(path.c_str(), &facts) != 0 || !S_ISLNK(facts.st_mode))
      return path;
    if (links == MOST_LINKS)
      refuse(refusal, reasonOf(ELOOP));
    std::error_code error;
    const std::filesystem::path next = std::filesystem::read_symlink(path, error);
    if (error)
      refuse(refusal, error.message());
    // A relative link is taken from the folder that holds it; an absolute one replaces the path.
    path = path.parent_path() / next;
  }
}

// Only its kind is looked at before it is opened: opening a named pipe would wait for a reader,
// and a device may act on being opened.
std::optional<ReplacedFacts> existingFile(const std::filesystem::path& destination,
                                          const std::string& refusal) {
  struct stat facts {};
  if (::lstat(destination.c_str(), &facts) != 0) {
    if (errno == ENOENT)
      return std::nullopt;
    refuse(refusal, reasonOf(errno));
  }
  if (!S_ISREG(facts.st_mode))
    notRegular(refusal, facts.st_mode);
  // Opened for appending, it is not changed; opened without waiting and looked at again, in
  // case something else has taken its place since.
  const int descriptor =
      ::open(destination.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0)
    refuse(refusal, reasonOf(errno));
  const int looked = ::fstat(descriptor, &facts);
  const int lookError = errno;
  ::close(descriptor);
  if (looked != 0)
    refuse(refusal, reasonOf(lookError));
  if (!S_ISREG(facts.st_mode))
    notRegular(refusal, facts.st_mode);
  return ReplacedFacts{static_cast<std::uint32_t>(facts.st_mode & 07777),
                       static_cast<std::uint32_t>(facts.st_uid),
                       static_cast<std::uint32_t>(facts.st_gid)};
}

// Close-on-exec. In place of an existing file, it gets that file's permissions and, where the
// process may give it away, its owner and group; a new file gets a new file's permissions.
std::FILE* createTemporary(const std::filesystem::path& temporary,
                           const std::optional<ReplacedFacts>& existing,
                           const std::string& refusal) {
  // One that replaces a file stays private until it has that file's permissions.
  const int descriptor =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
             existing ? 0600 : 0666);
  if (descriptor < 0) {
    if (errno == EEXIST)
      return nullptr;
    refuse(refusal, reasonOf(errno));
  }
  auto fail = [&](int error) {
    ::close(descriptor);
    ::unlink(temporary.c_str());
    refuse(refusal, reasonOf(error));
  };
  // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
  if (existing &&
      ::fchown(descriptor, static_cast<uid_t>(existing->owner),
               static_cast<gid_t>(existing->group)) != 0 &&
      errno != EPERM)
    fail(errno);
  if (existing && ::fchmod(descriptor, static_cast<mode_t>(existing->mode)) != 0)
    fail(errno);
  errno = 0;
  std::FILE* file = ::fdopen(descriptor, "wb");
  if (file == nullptr)
    fail(errno);
  return file;
}

}  // namespace file_system
}  // namespace kit
