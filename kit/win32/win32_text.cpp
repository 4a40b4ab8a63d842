// Text conversions between the program's byte strings and the UTF-16 of the Windows API.
#include "kit/win32/win32_text.h"

#include "kit/win32/windows_api.h"

namespace kit {

std::wstring wideFromUtf8(std::string_view utf8) {
  if (utf8.empty())
    return {};
  const int size = static_cast<int>(utf8.size());
  // With no output buffer this call only measures, in UTF-16 units without a terminator; the
  // strict flag makes malformed UTF-8 return 0, which selects the Latin-1 reading below.
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (length <= 0)
    return wideFromLatin1(utf8);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
  return wide;
}

std::wstring wideFromLatin1(std::string_view latin1) {
  std::wstring wide;
  wide.reserve(latin1.size());
  // Going through unsigned char keeps a signed char from being sign-extended: byte 0xE9 becomes
  // 0x00E9, not 0xFFE9.
  for (const char c : latin1)
    wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return wide;
}

std::string systemErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  // The system allocates the text and stores its address in buffer, hence the cast; LocalFree must
  // release it. Inserts such as %1 stay as they are, since no arguments are passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0,
                                          nullptr, nullptr);
    text.resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), bytes, nullptr,
                        nullptr);
  }
  if (buffer != nullptr)
    LocalFree(buffer);
  // Trims the message's line break and full stop: "Access is denied.\r\n" becomes "Access is
  // denied".
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  // A code without message text still gets reported by number, as in "Windows error 5".
  return text.empty() ? "Windows error " + std::to_string(code) : text;
}

}  // namespace kit
