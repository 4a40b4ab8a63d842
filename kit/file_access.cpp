// The portable part of the file service: a replacement's temporary file under a free random
// name beside its destination, and its move into place.
#include "kit/file_access.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <ios>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include "kit/error.h"
#include "kit/file_access_system.h"

namespace kit {
namespace {

// A name beside target that nothing else uses, made from random digits.
std::filesystem::path temporaryNameBeside(const std::filesystem::path& target, unsigned number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, ".%08x.part", number);
  std::filesystem::path name = ".";
  name += target.filename();
  name += digits;
  return target.parent_path() / name;
}

}  // namespace

std::unique_ptr<std::istream> file_system::openWithFileStream(const std::filesystem::path& path,
                                                              int& error) {
  errno = 0;
  auto stream = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!*stream) {
    error = errno;
    return nullptr;
  }
  error = 0;
  return stream;
}

FileReplacement::FileReplacement(const std::filesystem::path& target, std::string refusal,
                                 const std::function<void(const std::filesystem::path&)>& naming)
    : target_(target), refusal_(std::move(refusal)) {
  if (target.filename().empty())
    refuse("it is a directory");
  destination_ = file_system::destinationOf(target, refusal_);
  const std::optional<file_system::ReplacedFacts> existing =
      file_system::existingFile(destination_, refusal_);
  std::random_device seed;
  std::mt19937 numbers(seed());
  std::error_code error;
  // A random name that is taken already is passed over. (Not every C library the program
  // builds with can create a file only if it is new, hence the look first.)
  for (int attempt = 0; attempt < 100; attempt++) {
    temporary_ = temporaryNameBeside(destination_, static_cast<unsigned>(numbers()));
    if (std::filesystem::exists(temporary_, error))
      continue;
    if (naming)
      naming(temporary_);
    file_ = file_system::createTemporary(temporary_, existing, refusal_);
    if (file_ != nullptr)
      return;
    // Taken since the look, by a file that is not this replacement's to remove.
    if (naming)
      naming({});
  }
  refuse("no free name for a temporary file beside it");
}

FileReplacement::~FileReplacement() {
  discard();
}

void FileReplacement::refuse(const std::string& reason) const {
  raiseError(refusal_ + reason);
}

void FileReplacement::commit() {
  try {
    std::FILE* file = std::exchange(file_, nullptr);
    errno = 0;
    const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
      refuse(file_system::reasonOf(writeError != 0 ? writeError : errno));
    std::error_code error;
    std::filesystem::rename(temporary_, destination_, error);
    if (error)
      refuse(error.message());
    committed_ = true;
  } catch (...) {
    discard();
    throw;
  }
}

void FileReplacement::discard() {
  if (committed_)
    return;
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
  }
}

}  // namespace kit
