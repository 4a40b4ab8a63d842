// quillo-generate run as a program: what it writes, where, and with which exit status.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/puzzle_file.h"
#include "tool_run.h"
#include "tools/puzzle_generator.h"

namespace {

namespace fs = std::filesystem;

const std::string USAGE = "usage: quillo-generate COLS ROWS [--seed N]\n";

ToolRun runTool(const std::string& args) {
  return ::runTool(QUILLO_GENERATE, args);
}

std::string expectedText(int cols, int rows, std::uint32_t seed) {
  kit::Grid<char> grid;
  coord start;
  generatePuzzle(grid, start, cols, rows, seed);
  return formatPuzzleFile(grid, start);
}

TEST(GenerateTool, WritesThePuzzleForTheSizeAndSeed) {
  const struct {
    std::string args;
    int cols, rows;
    std::uint32_t seed;
  } cases[] = {
      {"9 6 --seed 7", 9, 6, 7},
      {"--seed 7 9 6", 9, 6, 7},
      {"6 9 --seed 4294967295", 6, 9, 4294967295u},
      {"29 2 --seed 0", 29, 2, 0},
      {"13 5", 13, 5, 1},  // the default seed is 1
      {"13 5 --seed 1", 13, 5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = runTool(c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, expectedText(c.cols, c.rows, c.seed));
  }
}

TEST(GenerateTool, OutputReadsBackThroughThePuzzleReader) {
  const fs::path file = fs::temp_directory_path() /
                        ("quillo-generate-roundtrip-" + std::to_string(::getpid()) + ".txt");
  const std::string command =
      std::string("'") + QUILLO_GENERATE + "' 14 9 --seed 23 >'" + file.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);

  kit::Grid<char> read;
  coord readStart{-1, -1};
  readPuzzleFile(read, readStart, file.string());
  fs::remove(file);

  kit::Grid<char> grid;
  coord start;
  generatePuzzle(grid, start, 14, 9, 23);
  EXPECT_EQ(read, grid);
  EXPECT_EQ(readStart, start);
}

TEST(GenerateTool, RejectsBadArgumentsWithTheUsageLine) {
  const struct {
    std::string args;
    std::string reason;
  } cases[] = {
      {"", "COLS and ROWS are both needed"},
      {"9", "COLS and ROWS are both needed"},
      {"9 6 5", "too many arguments"},
      {"x 6", "COLS must be a whole number from 1 to 1000, not \"x\""},
      {"9 6x", "ROWS must be a whole number from 1 to 1000, not \"6x\""},
      {"0 6", "COLS must be a whole number from 1 to 1000, not \"0\""},
      {"9 0", "ROWS must be a whole number from 1 to 1000, not \"0\""},
      {"-3 6", "COLS must be a whole number from 1 to 1000, not \"-3\""},
      {"+3 6", "COLS must be a whole number from 1 to 1000, not \"+3\""},
      {"1001 6", "COLS must be a whole number from 1 to 1000, not \"1001\""},
      {"9 99999999999999999999",
       "ROWS must be a whole number from 1 to 1000, not "
       "\"99999999999999999999\""},
      {"9 6 --seed", "--seed needs a number"},
      {"9 6 --seed -1", "the seed must be a whole number from 0 to 4294967295, not \"-1\""},
      {"9 6 --seed 4294967296",
       "the seed must be a whole number from 0 to 4294967295, not \"4294967296\""},
      {"9 6 --seed seven", "the seed must be a whole number from 0 to 4294967295, not \"seven\""},
      {"9 6 --size 3", "unknown option \"--size\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = runTool(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quillo-generate: " + c.reason + "\n" + USAGE);
  }
}

TEST(GenerateTool, ReportsABoardTooSmallForAnyWalk) {
  const ToolRun run = runTool("5 5 --seed 3");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "quillo-generate: 5 columns by 5 rows is too small for a walk spelling the numerals; "
            "with 5 columns a board needs at least 6 rows\n");
}

TEST(GenerateTool, PrintsTheUsageWhenAskedForHelp) {
  const ToolRun run = runTool("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, USAGE);
  EXPECT_EQ(run.err, "");
}

}  // namespace
