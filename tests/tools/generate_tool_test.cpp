// quillo-generate run as a program: what it writes, where, and with which exit status.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "reader/puzzle_file.h"
#include "tool_run.h"
#include "tools/puzzle_generator.h"

namespace {

namespace fs = std::filesystem;

// Compared byte for byte, both on stdout for --help and on stderr after the reason for bad
// arguments, so a change to the tool's usage text must be made here too.
const std::string USAGE = "usage: quillo-generate COLS ROWS [--seconds S] [--seed N]\n";

// This one-argument form hides the global runTool inside the namespace. The leading :: is needed
// to reach the two-argument one, since plain lookup would stop at this function and the call would
// not compile.
ToolRun runTool(const std::string& args) {
  return ::runTool(QUILLO_GENERATE, args);
}

// Builds the puzzle in-process with the generator library, so the tool is held to the library's
// own output and no puzzle text has to be kept here.
std::string expectedText(int cols, int rows, std::uint32_t seed) {
  kit::Grid<char> grid;
  coord start;
  generatePuzzle(grid, start, cols, rows, seed);
  return formatPuzzleFile(grid, start);
}

TEST(GenerateTool, WritesThePuzzleForTheSizeAndSeed) {
  // Sizes are unequal so that swapped columns and rows would show. The rows also put the option
  // before and after the sizes, and take the seed to both ends of 32 bits, 0 and 4294967295.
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
  const ScratchFolder folder("quillo-generate-roundtrip-", ScratchFolder::APART);
  const fs::path file = folder.path() / "puzzle.txt";
  // The shell redirects stdout into the file, so the reader gets exactly the bytes the tool wrote.
  // The quotes keep the paths whole if they hold blanks.
  const std::string command =
      std::string("'") + QUILLO_GENERATE + "' 14 9 --seed 23 >'" + file.string() + "'";
  ASSERT_EQ(runCommand(command), 0);

  kit::Grid<char> read;
  // Begins off the board, so a reader that never set the start could not pass the comparison below
  // by luck.
  coord readStart{-1, -1};
  readPuzzleFile(read, readStart, file.string());

  kit::Grid<char> grid;
  coord start;
  generatePuzzle(grid, start, 14, 9, 23);
  EXPECT_EQ(read, grid);
  EXPECT_EQ(readStart, start);
}

TEST(GenerateTool, RejectsBadArgumentsWithTheUsageLine) {
  // The numbers sit just outside each range (0 and 1001, -1 and 4294967296, 0 and 86401), and the
  // twenty-digit one overflows even 64 bits. Others fail by form alone: +3, 1e3, "30." and 30.0001
  // would all pass an ordinary library conversion, yet must be refused.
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
      {"9 6 --seconds", "--seconds needs a number"},
      {"9 6 --seconds 0", "the seconds must be a number above 0 and at most 86400, not \"0\""},
      {"9 6 --seconds -5", "the seconds must be a number above 0 and at most 86400, not \"-5\""},
      {"9 6 --seconds 1e3", "the seconds must be a number above 0 and at most 86400, not \"1e3\""},
      {"9 6 --seconds 30.", "the seconds must be a number above 0 and at most 86400, not \"30.\""},
      {"9 6 --seconds 30.0001",
       "the seconds must be a number above 0 and at most 86400, not \"30.0001\""},
      {"9 6 --seconds 86401",
       "the seconds must be a number above 0 and at most 86400, not \"86401\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = runTool(c.args);
    EXPECT_EQ(run.status, 2);
    // Nothing may reach stdout on an error, or a redirected run would leave text in the puzzle
    // file.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quillo-generate: " + c.reason + "\n" + USAGE);
  }
}

// The arguments are well formed here, as 5 lies within 1 to 1000, so the status is 1 instead of 2
// and no usage line follows the message.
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

// A puzzle written by quillo-generate, and its show length as quillo-check counts it.
struct TimedRun {
  // Look at its status first: when generating fails, the two fields below keep their defaults.
  ToolRun generated;
  // Stays -1 when no length was read, which is far outside the tolerance of each target tested
  // below.
  long showMs = -1;
  bool solvable = false;
};

// Generates a puzzle, saves it in a scratch folder and has quillo-check measure it, so the length
// comes from the finished file and not from what the generator reports.
TimedRun generateTimed(const std::string& args) {
  TimedRun timed{runTool(args)};
  if (timed.generated.status != 0)
    return timed;
  const ScratchFolder folder("quillo-generate-timed-", ScratchFolder::APART);
  const fs::path file = folder.path() / "puzzle.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before quillo-check opens it.
  std::ofstream(file, std::ios::binary) << timed.generated.out;
  const ToolRun check = ::runTool(QUILLO_CHECK, "--json '" + file.string() + "'");
  timed.solvable = check.status == 0 && check.out.find("\"solvable\":true") != std::string::npos;
  // The key with its quotes and colon is 9 characters, hence the offset below; stol then stops at
  // the first character after the digits.
  const auto at = check.out.find("\"showMs\":");
  if (at != std::string::npos)
    timed.showMs = std::stol(check.out.substr(at + 9));
  return timed;
}

// From the floor of 22.96 s to minutes on boards that fit the window, and longer on large ones.
TEST(GenerateTool, MakesAShowOfTheLengthAskedForWithinTheTolerance) {
  const struct {
    std::string args;
    long targetMs;
  } cases[] = {
      {"9 6 --seconds 25", 25000},
      {"12 8 --seconds 28 --seed 3", 28000},
      {"8 8 --seconds 30", 30000},
      {"12 12 --seconds 23", 23000},
      {"16 16 --seconds 23 --seed 2", 23000},
      {"29 29 --seconds 23.5", 23500},
      {"29 29 --seconds 30", 30000},
      {"10 10 --seconds 40 --seed 7", 40000},
      {"29 29 --seconds 55.5 --seed 12", 55500},
      {"12 12 --seconds 60 --seed 2", 60000},
      {"16 16 --seconds 150", 150000},
      {"20 20 --seconds 180 --seed 3", 180000},
      {"29 29 --seconds 180", 180000},
      {"30 30 --seconds 300 --seed 4", 300000},
      {"40 25 --seconds 65", 65000},
      // Times at which one decoy of the field makes the show jump past them.
      {"8 16 --seconds 63.7 --seed 809", 63700},
      {"16 9 --seconds 47.3 --seed 319", 47300},
      {"16 16 --seconds 112.9 --seed 160", 112900},
      {"100 100 --seconds 28", 28000},
      {"100 100 --seconds 180 --seed 5", 180000},
      {"300 200 --seconds 400", 400000},
      {"1000 1000 --seconds 120", 120000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const TimedRun timed = generateTimed(c.args);
    ASSERT_EQ(timed.generated.status, 0) << timed.generated.err;
    EXPECT_EQ(timed.generated.err, "");
    EXPECT_TRUE(timed.solvable);
    // The tolerance is a tenth of the target, with 2 s as its least value: 25 s may miss by 2.5 s
    // and 180 s by 18 s. The 2 s would count only for targets under 20 s.
    EXPECT_LE(std::abs(timed.showMs - c.targetMs), std::max(c.targetMs / 10, 2000L))
        << timed.showMs << " ms";
  }
}

TEST(GenerateTool, GivesTheSameTimedPuzzleForTheSameArguments) {
  const struct {
    // The first two hold the same arguments in another order; the next two change only the seed or
    // only the time. The sizes and seed below serve the untimed comparison.
    std::string args, sameArgs, otherSeed, otherTime, untimed;
    int cols, rows;
    std::uint32_t seed;
  } cases[] = {
      {"60 40 --seconds 75 --seed 9", "--seed 9 --seconds 75 60 40", "60 40 --seconds 75 --seed 10",
       "60 40 --seconds 120 --seed 9", "60 40 --seed 9", 60, 40, 9},
      {"29 29 --seconds 180 --seed 6", "--seconds 180 29 29 --seed 6",
       "29 29 --seconds 180 --seed 7", "29 29 --seconds 150 --seed 6", "29 29 --seed 6", 29, 29, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun first = runTool(c.args);
    // Must stop here on failure, because failed runs with an empty stdout would compare equal.
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(runTool(c.sameArgs).out, first.out);
    EXPECT_NE(runTool(c.otherSeed).out, first.out);
    EXPECT_NE(runTool(c.otherTime).out, first.out);
    // The size and the seed alone still give the untimed puzzle.
    EXPECT_EQ(runTool(c.untimed).out, expectedText(c.cols, c.rows, c.seed));
  }
}

// One timed puzzle in full, with a field of false walks above a walk in the corner: the file
// must be the same on every platform, whatever its standard library.
TEST(GenerateTool, GivesThisTimedPuzzleForTwelveByTwelveAMinuteAndSeedTwo) {
  const ToolRun run = runTool("12 12 --seconds 60 --seed 2");
  EXPECT_EQ(run.status, 0);
  // The first line is columns then rows, the second the start's row and column counted from 0: row
  // 9, column 3 is the blank between XIX and XX.
  EXPECT_EQ(run.out,
            "12 12\n"
            "9 3\n"
            "X X I VVX XI\n"
            "X IVIX IIIXX\n"
            "IIV XIIIVX I\n"
            "I VIX XIIXIV\n"
            "XVVIIIX XX X\n"
            " I II XX XVX\n"
            "LI  LLIIIIXI\n"
            "VI I  LX V I\n"
            " IVIXLVV XXI\n"
            "XIX XX  IIVI\n"
            "X XVI IXV XI\n"
            "IV IIXVVIX X\n");
}

// A time out of reach names the range this board reaches, and both ends of that range can
// then be asked for (and are met within the tolerance). A board that fits the window reaches
// from the floor to minutes.
TEST(GenerateTool, ReportsATimeOutOfReachWithTheRangeItCanReach) {
  const struct {
    // belowEveryShow marks a request under the floor, which adds a last clause to the message. The
    // two bounds are in seconds and loose: they limit the reported range without pinning it.
    std::string board, size, seconds;
    bool belowEveryShow;
    double shortestAtMost, longestAtLeast;
  } cases[] = {
      {"29 29 --seed 2", "29 columns by 29 rows", "10", true, 23.0, 240},
      {"29 29 --seed 2", "29 columns by 29 rows", "3600", false, 23.0, 240},
      {"8 8", "8 columns by 8 rows", "180", false, 25, 28},
      {"10 12 --seed 5", "10 columns by 12 rows", "600", false, 23.0, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.board + " " + c.seconds);
    // The groups are the time asked for, the shortest show, the longest show and the optional
    // clause about the floor.
    const std::regex message("quillo-generate: a show of ([0-9.]+) s is out of reach on " + c.size +
                             ": with this seed its shows last from ([0-9.]+) s to ([0-9.]+) s(, "
                             "and no show lasts less than 23.0 s)?\n");
    const ToolRun run = runTool(c.board + " --seconds " + c.seconds);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(run.err, parts, message)) << run.err;
    // Times are reported with one decimal, so a request for 10 comes back as 10.0.
    EXPECT_EQ(parts[1].str(), c.seconds + ".0");
    EXPECT_EQ(parts[4].matched, c.belowEveryShow);
    const double shortest = std::stod(parts[2].str()), longest = std::stod(parts[3].str());
    EXPECT_GE(shortest, 22.96);
    EXPECT_LE(shortest, c.shortestAtMost);
    EXPECT_GE(longest, c.longestAtLeast);
    for (const double end : {shortest, longest}) {
      // to_string writes six decimals, a form the tool refuses, as it does 30.0001. The first five
      // characters are enough: 23.0 becomes "23.00" and 240.5 becomes "240.5".
      const TimedRun timed =
          generateTimed(c.board + " --seconds " + std::to_string(end).substr(0, 5));
      EXPECT_EQ(timed.generated.status, 0) << end << ": " << timed.generated.err;
      // The same tolerance as above, with end in seconds: end * 100 is a tenth of it in
      // milliseconds, so 23.0 s allows 2300 ms.
      EXPECT_LE(std::abs(static_cast<double>(timed.showMs) - end * 1000),
                std::max(end * 100, 2000.0))
          << end;
    }
  }
}

}  // namespace
