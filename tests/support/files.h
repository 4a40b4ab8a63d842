// Files and folders for the test programs: reading a file whole, listing a folder, writing a
// file with a hole in it, and a scratch folder that is gone again when the test ends. Only the
// standard library, so that they build for every target the tests run on (mingw under Wine and
// the browser included).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

// The bytes of a file, exactly; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file read as text, so that the platform's line ends (CR LF on Windows) read as "\n".
inline std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names of what a folder holds, in UTF-8 (on Windows too, whatever its code page), sorted.
inline std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Writes content to path, replacing what was there. A write that fails fails the test.
inline void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  out.close();
  EXPECT_TRUE(out) << "could not write " << path;
}

// Writes head, then a hole of holeSize zero bytes that takes no disk space, then tail, to path;
// returns the path as a string. A write that fails fails the test.
inline std::string writeSparse(const std::filesystem::path& path, const std::string& head,
                               long long holeSize, const std::string& tail) {
  writeFile(path, head);
  std::filesystem::resize_file(path, head.size() + static_cast<std::uintmax_t>(holeSize));
  std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(0, std::ios::end);
  out << tail;
  out.close();
  EXPECT_TRUE(out) << "could not write " << path;
  return path.string();
}

// A new, empty folder under the system's temporary folder, readable by its owner only, removed
// with everything in it when this object goes. Its name holds the prefix, the running test's
// name and a random number, and it is never one that exists already: test programs running
// side by side, from other builds too, each have their own. It is the working directory for as
// long as it lives, and the one before is restored after; used APART, it is only a path.
class ScratchFolder {
 public:
  enum Use { AS_WORKING_DIRECTORY, APART };

  explicit ScratchFolder(const std::string& prefix, Use use = AS_WORKING_DIRECTORY)
      : path_(freshFolder(prefix)) {
    if (use == AS_WORKING_DIRECTORY) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!previous_.empty())
      std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  static std::filesystem::path freshFolder(const std::string& prefix) {
    std::string test;
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
      test = info->name();
      // A parameterised test's name ("Kind/Case") holds a slash.
      std::replace(test.begin(), test.end(), '/', '-');
      test += "-";
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; attempt++) {
      const std::filesystem::path candidate =
          std::filesystem::temp_directory_path() / (prefix + test + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) {
        std::error_code ignored;  // where permissions mean little (Windows), as it comes
        std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ignored);
        return candidate;
      }
    }
    throw std::runtime_error("no fresh scratch folder could be named after " + prefix + test);
  }

  std::filesystem::path path_;
  std::filesystem::path previous_;  // empty unless it is the working directory
};
