// The file service on Windows: files reached by their UTF-16 names; a replaced file hands
// nothing on, a symbolic link is not followed, and a device is never written to.
#include <cerrno>
#include <system_error>

#include "kit/error.h"
#include "kit/file_access.h"
#include "kit/file_access_system.h"
#include "kit/file_name.h"
#include "kit/win32/windows_api.h"

namespace kit {

std::unique_ptr<std::istream> openToRead(const std::filesystem::path& path, int& error) {
  return file_system::openWithFileStream(path, error);
}

namespace file_system {
namespace {

// Whether name is one that Windows keeps for a device in every folder: NUL, CON, AUX, PRN,
// COM1 to COM9 and LPT1 to LPT9, in any case, with or without an extension, and with the
// blanks that Windows drops before the extension.
bool isDeviceName(const std::filesystem::path& path) {
  std::wstring stem = path.filename().wstring();
  stem = stem.substr(0, stem.find(L'.'));
  while (!stem.empty() && stem.back() == L' ')
    stem.pop_back();
  for (wchar_t& ch : stem) {
    if (ch >= L'a' && ch <= L'z')
      ch = static_cast<wchar_t>(ch - L'a' + L'A');
  }
  if (stem == L"NUL" || stem == L"CON" || stem == L"AUX" || stem == L"PRN")
    return true;
  // The superscript digits one, two and three count as digits here too.
  const bool numbered = stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT"));
  const wchar_t digit = numbered ? stem[3] : L'0';
  return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
         digit == L'\u00B3';
}

// What stands at path, if anything, when it is not a file on a disk: the kind's words as a
// message gives them, or empty. Asks for no access, which opens no device for reading or
// writing.
std::string deviceKind(const std::filesystem::path& path) {
  const HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return "";
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  switch (type) {
    case FILE_TYPE_DISK:
      return "";
    case FILE_TYPE_CHAR:
      return "a character device, not a regular file";
    case FILE_TYPE_PIPE:
      return "a named pipe, not a regular file";
    default:
      return "not a regular file";
  }
}

}  // namespace

std::filesystem::path destinationOf(const std::filesystem::path& target, const std::string&) {
  return target;
}

// Only a file on a disk that could be written is replaced. A device name is refused before
// anything is opened: a device may act on being opened.
std::optional<ReplacedFacts> existingFile(const std::filesystem::path& destination,
                                          const std::string& refusal) {
  if (isDeviceName(destination))
    raiseError(refusal + "it is a character device, not a regular file");
  if (const std::string kind = deviceKind(destination); !kind.empty())
    raiseError(refusal + "it is " + kind);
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
