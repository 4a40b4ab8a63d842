// The reader facing hostile files and streams: a read that fails half-way, a file whose every
// read fails, and gigabyte files whose bulk must stream past without being kept in memory.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "reader/puzzle_file.h"
#include "support/expect_error.h"
#include "support/files.h"
#include "support/grids.h"

namespace {

namespace fs = std::filesystem;

// Serves the given bytes, then fails as a device does: the next read throws, which the stream
// turns into its bad state. It cannot seek, so the reader cannot know its size in advance.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::string bytes) : bytes_(std::move(bytes)) {
    setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
  }

 protected:
  int_type underflow() override { throw std::runtime_error("the device stopped answering"); }

 private:
  std::string bytes_;
};

// A stream that serves its bytes in pieces of one byte and cannot seek, as a pipe does.
class TrickleBuffer : public std::streambuf {
 public:
  explicit TrickleBuffer(std::string bytes) : bytes_(std::move(bytes)) {}

 protected:
  int_type underflow() override {
    if (next_ == bytes_.size())
      return traits_type::eof();
    setg(&bytes_[next_], &bytes_[next_], &bytes_[next_] + 1);
    ++next_;
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string bytes_;
  std::size_t next_ = 0;
};

TEST(ReaderStream, ReadsFromWhereTheStreamStandsAndNamesItInMessages) {
  std::istringstream in("not part of the puzzle\n3 2\n0 1\nabc\ndef\n");
  std::string skipped;
  std::getline(in, skipped);
  kit::Grid<char> grid;
  coord start;
  ASSERT_NO_THROW(readPuzzle(in, grid, start, "the pasted puzzle"));
  EXPECT_EQ(rowsOf(grid), (std::vector<std::string>{"abc", "def"}));
  EXPECT_EQ(grid.colCount(), 3);
  EXPECT_EQ(start, (coord{0, 1}));

  // Lines are counted from where the stream stood, as the reader cannot see what came before.
  std::istringstream broken("skip me\n3 2\n0 x\n");
  std::getline(broken, skipped);
  expectError([&] { readPuzzle(broken, grid, start, "the pasted puzzle"); },
              "the pasted puzzle, line 2: expected the start column, found \"x\"");
}

TEST(ReaderStream, AStreamOfUnknownSizeReadsTheSame) {
  struct Case {
    std::string content;
    std::vector<std::string> rows;  // empty with a message: the read must fail
    std::string message;
  };
  const Case cases[] = {
      {"4 2\r\n1 3\r\nab d\r\n\r\r\r\r\r\n", {"ab d", "\r\r\r\r"}, ""},
      {"2 1\n0 0\nxy", {"xy"}, ""},
      {"4 2\n0 0\nabcd\n", {}, "pipe: expected 2 row lines starting at line 3, found 1"},
      {"4 2\n0 0\nabcd\nab\r\n",
       {},
       "pipe, line 4: the row line has 2 characters, but the grid has 4 columns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.content));
    TrickleBuffer buffer(c.content);
    std::istream in(&buffer);
    kit::Grid<char> grid;
    coord start;
    if (c.message.empty()) {
      ASSERT_NO_THROW(readPuzzle(in, grid, start, "pipe"));
      EXPECT_EQ(rowsOf(grid), c.rows);
    } else {
      expectError([&] { readPuzzle(in, grid, start, "pipe"); }, c.message);
    }
  }
}

TEST(ReaderStream, AFailedReadIsReportedWhereverItHappens) {
  // However much of the puzzle came through before the failure, the failure is what is
  // reported, not the missing rest of the puzzle.
  const std::string prefixes[] = {"", "4", "4 3\n", "4 3\n1 2\nab", "4 3\n1 2\nabcd\nefgh\n"};
  for (const std::string& prefix : prefixes) {
    SCOPED_TRACE(testing::PrintToString(prefix));
    FailingBuffer buffer(prefix);
    std::istream in(&buffer);
    kit::Grid<char> grid;
    coord start;
    expectError([&] { readPuzzle(in, grid, start, "device"); },
                "device: error while reading the file: reason unknown");
  }
}

// A scratch folder per test.
class FaultyFile : public testing::Test {
 protected:
  const ScratchFolder scratch_{"quillo-faults-", ScratchFolder::APART};
  const fs::path dir_ = scratch_.path();
};

#if defined(__linux__)

TEST_F(FaultyFile, AFileThatOpensButCannotBeReadIsReported) {
  // Reading /proc/self/mem at offset 0 fails with EIO, since nothing is mapped there; unlike
  // a file without read permission, this stops the superuser too.
  const fs::path link = dir_ / "puzzle.txt";
  fs::create_symlink("/proc/self/mem", link);
  kit::Grid<char> grid;
  coord start;
  expectError([&] { readPuzzleFile(grid, start, link.string()); },
              link.string() + ": error while reading the file: Input/output error");
}

// The peak resident memory of this process in bytes, from /proc/self/status; -1 if unknown.
long long peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    long long kilobytes = 0;
    if (std::sscanf(line.c_str(), "VmHWM: %lld kB", &kilobytes) == 1)
      return kilobytes * 1024;
  }
  return -1;
}

// Lowers the recorded peak to what the process holds now, so that the next peak measures
// only what comes after.
bool resetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  return static_cast<bool>(clear);
}

TEST_F(FaultyFile, GigabyteFilesStreamPastWithoutBeingKept) {
  constexpr long long GIGABYTE = 1LL << 30;
  // Far below the gigabyte, far above the reader's buffer and what the sanitizers add.
  constexpr long long MEMORY_ALLOWED = 64LL << 20;
  struct Case {
    std::string name;
    std::string head;               // before the gigabyte of zero bytes
    std::string tail;               // after it
    std::vector<std::string> rows;  // empty with a message: the read must fail
    std::string message;            // with {file} for the path
  };
  const Case cases[] = {
      {"a valid header, then only zero bytes: one row of three of them, and no second row",
       "3 2\n0 0\n",
       "",
       {},
       "{file}: expected 2 row lines starting at line 3, found 1"},
      {"the rest of the size line", "3 2", "\n0 0\nabc\ndef\n", {"abc", "def"}, ""},
      {"the rest of the start line", "3 2\n1 2", "\nabc\ndef\n", {"abc", "def"}, ""},
      {"the rest of the last row line", "3 2\n0 0\nabc\ndef", "\n", {"abc", "def"}, ""},
      {"after the last row line", "3 2\n0 0\nabc\ndef\n", "", {"abc", "def"}, ""},
      {"where the start row should be",
       "3 2\n",
       "",
       {},
       "{file}, line 2: expected the start row, found "
       "\"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
       "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00...\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = writeSparse(dir_ / "puzzle.txt", c.head, GIGABYTE, c.tail);
    if (!resetPeakResident() || peakResidentBytes() < 0)
      GTEST_SKIP() << "this system does not let a process measure its peak memory";
    const long long before = peakResidentBytes();
    kit::Grid<char> grid;
    coord start;
    if (c.message.empty()) {
      ASSERT_NO_THROW(readPuzzleFile(grid, start, path));
      EXPECT_EQ(rowsOf(grid), c.rows);
      EXPECT_EQ(grid.colCount(), 3);
    } else {
      std::string message = c.message;
      message.replace(message.find("{file}"), 6, path);
      expectError([&] { readPuzzleFile(grid, start, path); }, message);
    }
    EXPECT_LT(peakResidentBytes() - before, MEMORY_ALLOWED);
  }
}

#endif

}  // namespace
