// The Windows release archive as a user unpacks it: the programs, the puzzles and a
// README.txt that reads in Notepad (Windows line ends, no line wider than a console) and says
// how to name a puzzle, which keys the board's window takes, and where the installer is.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "x_session.h"

namespace {

using namespace xvfb;
using std::chrono::seconds;

const std::string kZip = std::string(QUILLO_WINDOWS_FOLDER) + "/quillo-windows.zip";

std::vector<std::string> lines(const std::string& text, const std::string& end) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(end, from)) != std::string::npos; from = at + end.size())
    out.push_back(text.substr(from, at - from));
  if (from < text.size())
    out.push_back(text.substr(from));
  return out;
}

TEST(ReleaseZip, HoldsTheProgramsTheBundledPuzzlesAndTheReadme) {
  const ToolResult listed = runTool({"unzip", "-Z1", kZip}, cleanEnvironment({}), seconds(20));
  ASSERT_TRUE(listed.succeeded()) << listed.describe();
  const std::vector<std::string> names = lines(listed.out, "\n");
  const std::set<std::string> entries(names.begin(), names.end());
  const std::set<std::string> expected = {"quillo/",
                                          "quillo/quillo.exe",
                                          "quillo/quillo-generate.exe",
                                          "quillo/quillo-check.exe",
                                          "quillo/quillo-puzzle.txt",
                                          "quillo/README.txt",
                                          "quillo/puzzles/",
                                          "quillo/puzzles/no-solution.txt",
                                          "quillo/puzzles/small.txt",
                                          "quillo/puzzles/wide.txt"};
  EXPECT_EQ(entries, expected);
}

TEST(ReleaseZip, TheReadmeHasShortWindowsLinesAndTellsTheArgumentTheKeysAndTheInstaller) {
  const ToolResult readme =
      runTool({"unzip", "-p", kZip, "quillo/README.txt"}, cleanEnvironment({}), seconds(20));
  ASSERT_TRUE(readme.succeeded()) << readme.describe();
  const std::string& text = readme.out;
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  int number = 0;
  for (const std::string& line : lines(text, "\r\n")) {
    number++;
    EXPECT_EQ(line.find('\n'), std::string::npos) << "line " << number << " ends without CR";
    EXPECT_LT(line.size(), 80u) << "line " << number << ": " << line;
  }
  // Each of these, exactly as a user would type or look for it.
  for (const char* told : {
           "quillo.exe puzzles\\small.txt",                           // the argument
           "quillo.exe \"C:\\Users\\Me\\Documents\\my puzzle.txt\"",  // a name with blanks
           "quillo.exe --record show.gif",                            // the recording
           "Space",
           "Right or .",
           "+ or =",
           "Esc or q",  // the keys
           "quillo.msi",
           "msiexec /i quillo.msi ALLUSERS=1",
           "msiexec /x quillo.msi",
       }) {
    EXPECT_NE(text.find(told), std::string::npos) << "README.txt does not say: " << told;
  }
}

}  // namespace
