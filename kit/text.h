// Small text helpers shared by the portable kit and its backends.
#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace kit {

// ASCII letters compared without regard to case; every other byte must match exactly.
inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Latin-1 code points 0-31 and 127-159 are control characters: no glyph, no advance.
inline bool isLatin1Control(unsigned char c) {
  return c < 32 || (c >= 127 && c < 160);
}

}  // namespace kit
