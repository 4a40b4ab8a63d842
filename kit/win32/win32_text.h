// Text conversions for the Windows API, which takes UTF-16: the program's own strings are
// UTF-8 (titles, messages), the grid's characters are Latin-1.
#pragma once

#include <string>
#include <string_view>

namespace kit {

// UTF-8 to UTF-16; bytes that are not valid UTF-8 are taken as Latin-1, so that a message
// quoting a line of a puzzle file still shows every character.
std::wstring wideFromUtf8(std::string_view utf8);

// Latin-1 to UTF-16: each byte is the code point of the same number.
std::wstring wideFromLatin1(std::string_view latin1);

// A Windows error code as text, for reports ("Access is denied." and the like).
std::string systemErrorText(unsigned long code);

}  // namespace kit
