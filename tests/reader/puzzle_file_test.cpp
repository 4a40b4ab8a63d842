// The puzzle file reader: the format's rules on small fixture files and on files written here
// (where exact bytes such as CR LF or a huge size are easier made in code), and every error.
#include "reader/puzzle_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "kit/file_name.h"
#include "support/expect_error.h"
#include "support/files.h"
#include "support/grids.h"

#if defined(__unix__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

const std::string FIXTURES = QUILLO_FIXTURES;

// What a successful read must give.
struct Expected {
  int colCount;
  std::vector<std::string> rows;  // one per grid row, top first
  coord start;
};

// Reads path into a grid that held something else before, and compares with expected.
void expectPuzzle(const std::string& path, const Expected& expected) {
  kit::Grid<char> grid;
  grid.resize(1, 7);
  grid[0][3] = '#';
  coord start{99, -99};
  ASSERT_NO_THROW(readPuzzleFile(grid, start, path));
  EXPECT_EQ(grid.rowCount(), static_cast<int>(expected.rows.size()));
  EXPECT_EQ(grid.colCount(), expected.colCount);
  EXPECT_EQ(rowsOf(grid), expected.rows);
  EXPECT_EQ(start, expected.start);
}

// Messages are written with {file} standing for the path that was read.
std::string withFile(std::string message, const std::string& path) {
  const std::string marker = "{file}";
  for (auto at = message.find(marker); at != std::string::npos; at = message.find(marker, at)) {
    message.replace(at, marker.size(), path);
    at += path.size();
  }
  return message;
}

void expectReadError(const std::string& path, const std::string& message) {
  kit::Grid<char> grid;
  coord start;
  expectError([&] { readPuzzleFile(grid, start, path); }, withFile(message, path));
}

// ---------------------------------------------------------------------------------------------
// Fixture files

TEST(PuzzleFixtures, ReadAsTheFormatSays) {
  struct Case {
    std::string file;
    Expected expected;
  };
  const Case cases[] = {
      // 4 columns first, then 3 rows
      {"basic_4x3.txt", {4, {"abcd", "efgh", "ijkl"}, {1, 2}}},
      // text after the header numbers, long rows cut, blanks kept, lines after the grid unread
      {"ignored_text.txt", {4, {" ab ", "    ", "c  d"}, {2, 0}}},
      // numbers over several lines; the start cell lies outside the grid
      {"split_header.txt", {4, {"wxyz", ".  .", "!@#$"}, {-1, 5}}},
      {"zero_rows.txt", {5, {}, {0, 0}}},
      {"zero_cols.txt", {0, {"", ""}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    expectPuzzle(FIXTURES + "/" + c.file, c.expected);
  }
}

TEST(PuzzleFixtures, BrokenFilesRaiseTheirMessages) {
  struct Case {
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      // the row count, the file's second number, comes first; nothing after it is looked at
      {"negative_rows.txt", "Attempt to resize grid to invalid size (-3, 5)"},
      {"negative_cols.txt", "Attempt to resize grid to invalid size (3, -4)"},
      {"bad_start.txt", "{file}, line 2: expected the start row, found \"x\""},
      {"few_rows.txt", "{file}: expected 3 row lines starting at line 3, found 2"},
      {"short_row.txt",
       "{file}, line 4: the row line has 3 characters, but the grid has 4 columns"},
      {"no_such_file.txt", "Cannot open the puzzle file \"{file}\": No such file or directory"},
      {"", "Cannot open the puzzle file \"{file}\": it is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    expectReadError(FIXTURES + "/" + c.file, c.message);
  }
}

// ---------------------------------------------------------------------------------------------
// Files written by the test

class WrittenPuzzle : public testing::Test {
 protected:
  std::string write(const std::string& content, const std::string& name = "puzzle.txt") {
    const fs::path path = dir_ / name;
    writeFile(path, content);
    return path.string();
  }

  const ScratchFolder scratch_{"quillo-reader-", ScratchFolder::APART};
  const fs::path dir_ = scratch_.path();
};

TEST_F(WrittenPuzzle, ReadsExactlyTheRowBytes) {
  using namespace std::string_literals;
  struct Case {
    std::string name;
    std::string content;
    Expected expected;
  };
  const Case cases[] = {
      {"CR LF ends a line like LF",
       "4 3\r\n1 2\r\nabcd\r\nefgh\r\nijkl\r\n",
       {4, {"abcd", "efgh", "ijkl"}, {1, 2}}},
      {"CR LF and LF mixed",
       "4 3\n1 2\r\nab d\r\nefgh\n ij \r\n",
       {4, {"ab d", "efgh", " ij "}, {1, 2}}},
      {"a long CR LF row is cut", "2 1\r\n0 0\r\nabcd\r\n", {2, {"ab"}, {0, 0}}},
      // only the one CR right before the LF belongs to the line end
      {"a CR inside a row is a cell",
       "3 2\n0 0\na\rb\n\r\r\r\r\n",
       {3, {"a\rb", "\r\r\r"}, {0, 0}}},
      {"the last row needs no line end", "2 2\n0 0\nab\ncd", {2, {"ab", "cd"}, {0, 0}}},
      // only CR LF ends a line: a CR with no LF after it is a cell, even at the end of the file
      {"a CR at the very end is a cell",
       "7 2\n0 0\n I II I\nII III\r",
       {7, {" I II I", "II III\r"}, {0, 0}}},
      {"a CR LF after a CR at the end of the last row",
       "3 1\n0 0\nab\r\r\n",
       {3, {"ab\r"}, {0, 0}}},
      // a UTF-8 byte-order mark at the start of the file is skipped; anywhere else it is text
      {"a byte-order mark before the header",
       "\xEF\xBB\xBF"
       "4 3\r\n1 2\r\nabcd\r\nefgh\r\nijkl\r\n",
       {4, {"abcd", "efgh", "ijkl"}, {1, 2}}},
      {"a byte-order mark before a split header",
       "\xEF\xBB\xBF\n\n 2\n1\n0 0\nab\n",
       {2, {"ab"}, {0, 0}}},
      {"a byte-order mark at the start of a row is cells",
       "3 1\n0 0\n\xEF\xBB\xBF\n",
       {3, {"\xEF\xBB\xBF"}, {0, 0}}},
      {"any byte is a cell", "4 1\n0 0\n\t\0\xff\x7f\n"s, {4, {"\t\0\xff\x7f"s}, {0, 0}}},
      {"signs and leading zeros",
       "+0004 03\n-1 +0002\nabcd\nefgh\nijkl\n",
       {4, {"abcd", "efgh", "ijkl"}, {-1, 2}}},
      {"numbers end at the first non-digit",
       "4 3cols\n1 2start\nabcd\nefgh\nijkl\n",
       {4, {"abcd", "efgh", "ijkl"}, {1, 2}}},
      // after the second number the line's rest is skipped, so 8 and 9 are not the start cell
      {"the rest of the size line is skipped",
       "4 3 8 9\n1 2 7\nabcd\nefgh\nijkl\n",
       {4, {"abcd", "efgh", "ijkl"}, {1, 2}}},
      {"each header number on its own line",
       "\n 4\n\n3\n\t1\r\n\r\n2\nabcd\nefgh\nijkl\n",
       {4, {"abcd", "efgh", "ijkl"}, {1, 2}}},
      {"white space of every kind before a number",
       "\v4\f\t3\n 1\r2\nabcd\nefgh\nijkl\n",
       {4, {"abcd", "efgh", "ijkl"}, {1, 2}}},
      {"the widest start values",
       "1 1\n-2147483648 2147483647\nx\n",
       {1, {"x"}, {INT_MIN, INT_MAX}}},
      {"zero rows need no row lines", "3 0\n5 5", {3, {}, {5, 5}}},
      {"zero columns ignore the lines", "0 3\n0 0\n\n", {0, {"", "", ""}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectPuzzle(write(c.content), c.expected);
  }
}

TEST_F(WrittenPuzzle, BrokenFilesRaiseTheirMessages) {
  struct Case {
    std::string content;
    std::string message;
  };
  const Case cases[] = {
      // missing values
      {"", "{file}, line 1: expected the column count, found the end of the file"},
      {"4", "{file}, line 1: expected the row count, found the end of the file"},
      {"4\n", "{file}, line 2: expected the row count, found the end of the file"},
      {"4 3\n", "{file}, line 2: expected the start row, found the end of the file"},
      {"4 3 1 2\n", "{file}, line 2: expected the start row, found the end of the file"},
      {"4 3\n1\n", "{file}, line 3: expected the start column, found the end of the file"},
      // not integers
      {"four 3\n", "{file}, line 1: expected the column count, found \"four\""},
      {"4 x3\n", "{file}, line 1: expected the row count, found \"x3\""},
      {"- 3\n", "{file}, line 1: expected the column count, found \"-\""},
      {"4 +", "{file}, line 1: expected the row count, found \"+\""},
      {"4 3\n\n\n1 +x\n", "{file}, line 4: expected the start column, found \"+x\""},
      {"4 3\n1.5 2\n", "{file}, line 2: expected the start column, found \".5\""},
      {"4 3\nabcdefghijklmnopqrstuvwxyz 1\n",
       "{file}, line 2: expected the start row, found \"abcdefghijklmnopqrst...\""},
      {"4 3\n\x01\x7f\xe9 1\n",
       "{file}, line 2: expected the start row, found \"\\x01\\x7F\\xE9\""},
      // outside the 32-bit range
      {"2147483648 1\n",
       "{file}, line 1: the column count 2147483648 does not fit a 32-bit integer"},
      {"1\n-2147483649\n",
       "{file}, line 2: the row count -2147483649 does not fit a 32-bit integer"},
      {"4 3\n99999999999999999999999999 0\n",
       "{file}, line 2: the start row 99999999999999999999... does not fit a 32-bit integer"},
      {"4 3\n0 -000000000002147483649\n",
       "{file}, line 2: the start column -0000000000021474836... does not fit a 32-bit integer"},
      // sizes: a negative one wins over everything after it; then the cell count
      {"7 -2 \xff\nno start\n", "Attempt to resize grid to invalid size (-2, 7)"},
      {"-1 2147483647\n", "Attempt to resize grid to invalid size (2147483647, -1)"},
      {"65536\n32768\n0 0\n",
       "{file}, line 2: a grid of 32768 rows and 65536 columns has too many cells (2147483648, "
       "at most 2147483647)"},
      {"2147483647 2147483647\n",
       "{file}, line 1: a grid of 2147483647 rows and 2147483647 columns has too many cells "
       "(4611686014132420609, at most 2147483647)"},
      // row lines
      {"4 3\n0 0\n", "{file}: expected 3 row lines starting at line 3, found 0"},
      {"4\n3\n0\n0 x\nabcd\n", "{file}: expected 3 row lines starting at line 5, found 1"},
      {"4 2\n0 0\nabcd\n\nefgh\n",
       "{file}, line 4: the row line has 0 characters, but the grid has 4 columns"},
      // a CR before the line end does not count as a cell
      {"4 2\r\n0 0\r\nabcd\r\nabc\r\n",
       "{file}, line 4: the row line has 3 characters, but the grid has 4 columns"},
      {"4 1\n0 0\nab\r",
       "{file}, line 3: the row line has 3 characters, but the grid has 4 columns"},
      {"3 1\n0 0\n\r\r\r\n",
       "{file}, line 3: the row line has 2 characters, but the grid has 3 columns"},
      // a byte-order mark counts only at the very start of the file, and only whole
      {"\xEF\xBB\xBF\xEF\xBB\xBF"
       "4 3\n",
       "{file}, line 1: expected the column count, found \"\\xEF\\xBB\\xBF4\""},
      {" \xEF\xBB\xBF"
       "4 3\n",
       "{file}, line 1: expected the column count, found \"\\xEF\\xBB\\xBF4\""},
      {"\xEF\xBB"
       "4 3\n",
       "{file}, line 1: expected the column count, found \"\\xEF\\xBB4\""},
      {"\xEF\xBB\xBF", "{file}, line 1: expected the column count, found the end of the file"},
      {"\xEF\xBB\xBF"
       "4 3\n0 0\nab\n",
       "{file}, line 3: the row line has 2 characters, but the grid has 4 columns"},
      // a file far too small for its sizes is still reported by what is wrong in it
      {"40000 50000\n0 0\nabcd\n",
       "{file}, line 3: the row line has 4 characters, but the grid has 40000 columns"},
      {"40000 50000\nx\n", "{file}, line 2: expected the start row, found \"x\""},
      {"40000 50000\n0 0\n", "{file}: expected 50000 row lines starting at line 3, found 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "file content: " << testing::PrintToString(c.content));
    expectReadError(write(c.content), c.message);
  }
}

TEST_F(WrittenPuzzle, UnopenablePathsNameThePathAndTheReason) {
  const std::string plainFile = write("1 1\n0 0\nx\n");
#ifdef _WIN32
  // Windows names no file under a plain file, rather than calling it no directory.
  const std::string underAFile = "No such file or directory";
#else
  const std::string underAFile = "Not a directory";
#endif
  expectReadError(plainFile + "/puzzle.txt",
                  "Cannot open the puzzle file \"{file}\": " + underAFile);
  expectReadError((dir_ / "absent.txt").string(),
                  "Cannot open the puzzle file \"{file}\": No such file or directory");
  expectReadError(dir_.string(), "Cannot open the puzzle file \"{file}\": it is a directory");
#if defined(__unix__)
  if (geteuid() != 0) {  // permissions do not stop the superuser
    fs::permissions(plainFile, fs::perms::none);
    expectReadError(plainFile, "Cannot open the puzzle file \"{file}\": Permission denied");
  }
#endif
}

// A name is taken as UTF-8 (the command line's, on Windows too) and quoted so in messages.
TEST_F(WrittenPuzzle, APuzzleOfAnyNameReadsAndItsErrorsQuoteTheNameExactly) {
  const std::vector<std::string> names = {
      "puzzle.txt",
      "\xd0\xb7\xd0\xb0\xd0\xb4\xd0\xb0\xd1\x87\xd0\xb0.txt",  // задача.txt
      "\xe8\xb0\x9c\xe9\xa2\x98.txt",                          // 谜题.txt
      "\xf0\x9f\xa7\xa9.txt",                                  // U+1F9E9, a puzzle piece
      "my puzzle file.txt",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const fs::path path = dir_ / kit::pathFromUtf8(name);
    {
      std::ofstream out(path, std::ios::binary);
      out << "2 1\n0 1\nI \n";
    }
    const std::string utf8 = kit::utf8FromPath(path);
    expectPuzzle(utf8, {2, {"I "}, {0, 1}});
    expectReadError(kit::utf8FromPath(dir_ / kit::pathFromUtf8("absent " + name)),
                    "Cannot open the puzzle file \"{file}\": No such file or directory");
    fs::create_directory(dir_ / kit::pathFromUtf8("folder " + name));
    expectReadError(kit::utf8FromPath(dir_ / kit::pathFromUtf8("folder " + name)),
                    "Cannot open the puzzle file \"{file}\": it is a directory");
  }
}

// ---------------------------------------------------------------------------------------------
// Memory: huge files and huge sizes, read in a child process whose address space is capped a
// little above what it already uses, so that any large allocation fails there.

#if defined(__SANITIZE_ADDRESS__)
#define QUILLO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLO_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__linux__) && !defined(QUILLO_ADDRESS_SANITIZER)

constexpr long long CAP_HEADROOM = 64LL << 20;

// Runs in the child: exits 0 when the read under the cap ends as expected (with the given
// error message, or without error when message is empty), otherwise 1 after saying what
// happened on standard error.
[[noreturn]] void readUnderMemoryCap(const std::string& path, const Expected& expected,
                                     const std::string& message) {
  long long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lld", &pages) != 1)
      pages = 0;
    std::fclose(statm);
  }
  const rlimit cap{static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + CAP_HEADROOM),
                   RLIM_INFINITY};
  if (pages == 0 || setrlimit(RLIMIT_AS, &cap) != 0) {
    std::fprintf(stderr, "could not cap the address space\n");
    std::_Exit(1);
  }
  kit::Grid<char> grid;
  coord start;
  try {
    readPuzzleFile(grid, start, path);
  } catch (const kit::ErrorException& error) {
    if (error.message() == message)
      std::_Exit(0);
    std::fprintf(stderr, "raised: %s\n", error.message().c_str());
    std::_Exit(1);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "std::bad_alloc escaped\n");
    std::_Exit(1);
  }
  if (!message.empty()) {
    std::fprintf(stderr, "read without error\n");
    std::_Exit(1);
  }
  const bool same = grid.colCount() == expected.colCount && rowsOf(grid) == expected.rows &&
                    start == expected.start;
  if (!same)
    std::fprintf(stderr, "read a different puzzle\n");
  std::_Exit(same ? 0 : 1);
}

// Files that hold holes of zero bytes (writeSparse), which take no disk space.
class HugePuzzle : public WrittenPuzzle {};

TEST_F(HugePuzzle, AGigabyteLineIsSkippedWithoutKeepingIt) {
  // The first row line is "abcd" followed by a gigabyte of zero bytes.
  const std::string path =
      writeSparse(dir_ / "puzzle.txt", "4 3\n2 1\nabcd", 1LL << 30, "\nefgh\nijkl\n");
  EXPECT_EXIT(readUnderMemoryCap(path, {4, {"abcd", "efgh", "ijkl"}, {2, 1}}, ""),
              testing::ExitedWithCode(0), "");
}

TEST_F(HugePuzzle, ASmallFileClaimingAHugeGridAllocatesNothing) {
  // 2 000 000 000 cells would not fit under the cap; the file is too short to hold them anyway.
  const std::string path = write("40000 50000\n0 0\nabcd\n");
  EXPECT_EXIT(readUnderMemoryCap(
                  path, {},
                  path + ", line 3: the row line has 4 characters, but the grid has 40000 columns"),
              testing::ExitedWithCode(0), "");
}

TEST_F(HugePuzzle, AGridThatCannotBeAllocatedIsReported) {
  // A file large enough to hold the grid, so the reader has to try.
  const std::string head = "50000 42000\n0 0\n";
  const std::string path = writeSparse(dir_ / "puzzle.txt", head, 50000LL * 42000 + 42000, "");
  EXPECT_EXIT(readUnderMemoryCap(
                  path, {},
                  path + ", line 1: not enough memory for a grid of 42000 rows and 50000 columns"),
              testing::ExitedWithCode(0), "");
}

#endif

}  // namespace
