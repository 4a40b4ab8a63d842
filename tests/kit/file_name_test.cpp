// File names held as UTF-8 reach the file system unchanged, and come back from it unchanged:
// on Windows through UTF-16, whatever the system's code page (these tests have no manifest
// of their own, so under Windows or Wine they run in the ANSI code page of the day).
#include "kit/file_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

struct Name {
  const char* kind;
  std::string utf8;
};

void PrintTo(const Name& name, std::ostream* out) {
  *out << name.kind;
}

// One of each kind of name: within ASCII, within the Western code page, Cyrillic, CJK, one
// character beyond UTF-16's first plane (two UTF-16 units), and blanks.
const std::vector<Name> kNames = {
    {"Ascii", "puzzle.txt"},
    {"Latin", "\xc3\xa9nigme.txt"},                                        // énigme.txt
    {"Cyrillic", "\xd0\xb7\xd0\xb0\xd0\xb4\xd0\xb0\xd1\x87\xd0\xb0.txt"},  // задача.txt
    {"Cjk", "\xe8\xb0\x9c\xe9\xa2\x98.txt"},                               // 谜题.txt
    {"Emoji", "\xf0\x9f\xa7\xa9.txt"},  // U+1F9E9, a puzzle piece
    {"Blanks", "my puzzle file.txt"},
};

class FileNameTest : public testing::TestWithParam<Name> {};

TEST_P(FileNameTest, ANameGoesToTheFileSystemAndComesBackAsItWas) {
  const std::string& name = GetParam().utf8;
  const ScratchFolder scratch("quillo-file-name-");
  EXPECT_EQ(kit::utf8FromPath(kit::pathFromUtf8(name)), name);

  std::FILE* file = kit::openFile(kit::pathFromUtf8(name), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_GE(std::fputs("contents", file), 0);
  ASSERT_EQ(std::fclose(file), 0);

  // The folder holds one file, listed under the very name it was made with.
  std::vector<std::string> listed;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
    listed.push_back(kit::utf8FromPath(entry.path().filename()));
  EXPECT_EQ(listed, std::vector<std::string>{name});

  std::ifstream in(kit::pathFromUtf8(name), std::ios::binary);
  ASSERT_TRUE(in.is_open());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "contents");
  EXPECT_TRUE(std::filesystem::is_regular_file(kit::pathFromUtf8(name)));
}

TEST_P(FileNameTest, AFileThatIsNotThereIsNotOpened) {
  const ScratchFolder scratch("quillo-file-name-");
  EXPECT_EQ(kit::openFile(kit::pathFromUtf8(GetParam().utf8), "rb"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfName, FileNameTest, testing::ValuesIn(kNames),
                         [](const testing::TestParamInfo<Name>& info) {
                           return std::string(info.param.kind);
                         });

}  // namespace
