// File names. The program holds a file name as it holds all of its text, in UTF-8: so it
// comes from the command line (on Windows the programs' manifest makes the command line
// UTF-8 whatever the system's code page) and so it is quoted in messages. The file system is
// reached through std::filesystem::path, which on Windows is UTF-16 and is made from UTF-8
// here explicitly: a path made from a plain string would read it in the C library's locale,
// which turns every character past ASCII into another. On POSIX systems both are the bytes
// as they are, whatever they hold.
#pragma once

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace kit {

inline std::filesystem::path pathFromUtf8(std::string_view name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

inline std::string utf8FromPath(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

// std::fopen for a path: on Windows by its UTF-16 name, so that no code page stands between.
inline std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
  const std::wstring wideMode(mode, mode + std::strlen(mode));
  return _wfopen(path.c_str(), wideMode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

}  // namespace kit
