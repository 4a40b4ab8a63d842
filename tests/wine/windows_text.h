// Text as Windows writes it, for the Wine tests: console lines ended with CR LF, and the
// UTF-16 little-endian units of its files and resources turned into UTF-8.
#pragma once

#include <string>

// Windows ends console lines with CR LF.
inline std::string crlf(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    if (ch == '\n')
      out += '\r';
    out += ch;
  }
  return out;
}

// Appends one UTF-16 unit to out as UTF-8. The texts read here hold no characters beyond the
// first plane, so a unit is taken as a whole character.
inline void appendUtf8(std::string& out, unsigned unit) {
  if (unit < 0x80) {
    out += static_cast<char>(unit);
  } else if (unit < 0x800) {
    out += static_cast<char>(0xC0 | unit >> 6);
    out += static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | unit >> 12);
    out += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
  }
}
