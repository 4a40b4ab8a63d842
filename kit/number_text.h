// Reading a whole piece of text as a floating-point number, as std::from_chars reads it
// (no leading blanks, no '+', no hexadecimal). Some standard libraries (the browser build's)
// have from_chars for integers only; there the C library's strtod reads it, held to the
// same rules.
#pragma once

#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace kit {

// True when all of text is one number, stored in value.
inline bool parseNumber(std::string_view text, double& value) {
#if defined(__cpp_lib_to_chars)
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
#else
  if (text.empty() || text.front() == '+' || text.find_first_of(" \t\n\v\f\rxX") != text.npos)
    return false;
  const std::string copy(text);
  char* end = nullptr;
  value = std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size();
#endif
}

}  // namespace kit
