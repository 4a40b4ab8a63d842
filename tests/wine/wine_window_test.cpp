// The Windows program under Wine in a real X server: the board at the click wait, the click
// that starts the run and the exact console output, the close button in every phase, the
// "Error!" box, and the search's and the playback's colours on the screen. Wine is not
// Windows, but it runs the very quillo.exe that Windows would, on the same Win32 and GDI calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "program_run.h"
#include "window_fixture.h"
#include "windows_text.h"
#include "x_session.h"

namespace {

using namespace xvfb;

// The inner boxes of the board's cells that show a colour, as the screen has them now.
int cellsShowing(const Screenshot& client, const Puzzle& puzzle, const Rgb& colour) {
  const Layout layout(puzzle);
  int count = 0;
  for (int r = 0; r < puzzle.rows; r++) {
    for (int c = 0; c < puzzle.cols; c++) {
      const auto inner = layout.innerBox(r, c);
      count += client.at(inner.left + 2, inner.top + 2) == colour &&
               client.at(inner.right - 3, inner.bottom - 3) == colour;
    }
  }
  return count;
}

// Wine's window around the Windows client area: with no window manager Wine draws the frame
// itself, a border as wide on the left, the right and the bottom, and the caption above. Its
// console lines end with CR LF, and the pointer's arrival is given a moment to reach the
// program (Wine's own processes stand between it and the launcher the test started).
class WineWindowTest : public WindowFixture {
 protected:
  std::string console(const std::string& text) const override { return crlf(text); }

  std::optional<DrawingArea> drawingAreaOf(const WindowInfo& info) const override {
    const int spare = info.width - WINDOW_SIDE;
    if (spare < 0 || spare % 2 != 0)
      return std::nullopt;
    const DrawingArea client{spare / 2, info.height - WINDOW_SIDE - spare / 2, WINDOW_SIDE,
                             WINDOW_SIDE};
    if (client.top < client.left)
      return std::nullopt;
    return client;
  }

  testing::AssertionResult pointerTakenIn(ProgramRun& run) override {
    run.process().waitUntil([] { return false; }, milliseconds(300));
    return testing::AssertionSuccess();
  }

  // Watches the board until one of the colours fills a cell's inner box, or the time is up.
  bool seeColour(ProgramRun& run, const Puzzle& puzzle, const std::vector<std::string>& colours,
                 Clock::duration timeout);
};

TEST_F(WineWindowTest, BoardIsLaidOutInAClientAreaOfExactlyTheWindowSize) {
  const Puzzle puzzle = loadPuzzle("solvable-7x5.txt");
  ProgramRun run("solvable-7x5.txt", env("0"));
  ASSERT_TRUE(reachClickWait(run));
  const auto client = captureArea();
  ASSERT_TRUE(client.has_value());
  EXPECT_TRUE(boardMatchesLayout(*client, puzzle));
  const auto shot = server->capture(window);
  ASSERT_TRUE(shot.has_value());
  // Just outside the client area lies Wine's frame, not the board's white: the client area
  // is no bigger than 504 x 504 (and the layout check shows it is no smaller).
  for (const auto& [x, y] : {std::pair{area.left - 1, area.top + 100},
                             std::pair{area.left + WINDOW_SIDE, area.top + 100},
                             std::pair{area.left + 100, area.top - 1},
                             std::pair{area.left + 100, area.top + WINDOW_SIDE}}) {
    EXPECT_NE(shot->at(x, y), kWhite) << "(" << x << ", " << y << ") of the X window";
  }
  closeAndExpectCleanExit(run);
  EXPECT_EQ(run.out(), console(GREETING + PROMPT + "\n"));
}

TEST_F(WineWindowTest, OnlyAClickStartsTheRunWhichThenPrintsTheWholeSolution) {
  ProgramRun run("solvable-7x5.txt", env("0"));
  ASSERT_TRUE(reachClickWait(run));
  std::string why;
  ASSERT_TRUE(server->moveMouse(window, area.left + 40, area.top + 30, &why)) << why;
  ASSERT_TRUE(server->moveMouse(window, area.left + 300, area.top + 420, &why)) << why;
  // Keys other than Enter leave it waiting too.
  ASSERT_TRUE(server->typeKeys({"a", "space", "Right", "period", "Tab"}, &why)) << why;
  EXPECT_FALSE(run.process().waitUntil(
      [&] { return run.out() != console(GREETING) + PROMPT || run.process().hasEnded(); },
      kProveStill))
      << "moving the mouse or typing ended the click wait" << run.describe();

  ASSERT_TRUE(clickToStart(run));
  expectRunToEnd(run, console(SOLVED_RUN));
}

TEST_F(WineWindowTest, PuzzleWithoutSolutionIsReported) {
  ProgramRun run("no-solution-7x5.txt", env("0"));
  ASSERT_TRUE(reachClickWait(run));
  ASSERT_TRUE(clickToStart(run));
  expectRunToEnd(run, console(GREETING + PROMPT + "\n" + NO_SOLUTION));
}

bool WineWindowTest::seeColour(ProgramRun& run, const Puzzle& puzzle,
                               const std::vector<std::string>& colours, Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline && !run.process().hasEnded()) {
    if (const auto shot = captureArea()) {
      for (const std::string& colour : colours) {
        if (cellsShowing(*shot, puzzle, rgbFromHex(colour)) > 0)
          return true;
      }
    }
    run.process().waitUntil([] { return false; }, milliseconds(5));
  }
  return false;
}

TEST_F(WineWindowTest, TheSearchAndThePlaybackShowTheirColours) {
  {
    // At the normal pace this search takes many seconds before it gives up.
    const Puzzle puzzle = loadPuzzle("no-solution-7x5.txt");
    ProgramRun run("no-solution-7x5.txt", env());
    ASSERT_TRUE(reachClickWait(run));
    ASSERT_TRUE(clickToStart(run));
    EXPECT_TRUE(seeColour(run, puzzle, {"#2222aa", "#ccccff", "#ff4444"}, kPacedPhase))
        << "no search colour on the board" << run.describe();
    closeAndExpectCleanExit(run);
  }
  {
    const Puzzle puzzle = loadPuzzle("solvable-7x5.txt");
    ProgramRun run("solvable-7x5.txt", env("0.5"));
    ASSERT_TRUE(reachClickWait(run));
    ASSERT_TRUE(clickToStart(run));
    ASSERT_TRUE(run.waitForStdoutStart(console(GREETING + PROMPT + "\n" + FOUND), kPacedPhase))
        << run.describe();
    EXPECT_TRUE(seeColour(run, puzzle, {"#44aa44", "#ccffcc"}, kPacedPhase))
        << "no playback colour on the board" << run.describe();
    closeAndExpectCleanExit(run);
  }
}

// The keys through Win32's key messages: Space pauses the search and resumes it, as the title
// says, and q ends the run as closing the window does.
// Enter in the window starts the search as a click does, for whoever has no mouse.
TEST_F(WineWindowTest, EnterInTheWindowStartsTheRunAsAClickDoes) {
  ProgramRun run("solvable-7x5.txt", env("0"));
  ASSERT_TRUE(reachClickWait(run));
  std::string why;
  // The pointer in the window gives it the keyboard's focus.
  ASSERT_TRUE(server->moveMouse(window, area.left + 40, area.top + 30, &why)) << why;
  ASSERT_TRUE(server->typeKeys({"Return"}, &why)) << why;
  expectRunToEnd(run, console(SOLVED_RUN), "Enter did not start the run");
}

TEST_F(WineWindowTest, SpacePausesAndResumesTheSearchAndQEndsTheRun) {
  // At the normal pace this search takes many seconds before it gives up.
  ProgramRun run("no-solution-7x5.txt", env());
  ASSERT_TRUE(reachClickWait(run));
  ASSERT_TRUE(clickToStart(run));
  const auto titleHolds = [&](const std::string& text, bool holds) {
    return run.process().waitUntil(
        [&] {
          const auto title = server->windowTitle(window);
          return title && (title->find(text) != std::string::npos) == holds;
        },
        kFindWindow);
  };
  ASSERT_TRUE(titleHolds("searching", true)) << server->windowTitle(window).value_or("?");
  std::string why;
  ASSERT_TRUE(server->typeKeys({"space"}, &why)) << why;
  EXPECT_TRUE(titleHolds("paused", true)) << server->windowTitle(window).value_or("?");
  ASSERT_TRUE(server->typeKeys({"space"}, &why)) << why;
  EXPECT_TRUE(titleHolds("paused", false)) << server->windowTitle(window).value_or("?");
  ASSERT_TRUE(server->typeKeys({"q"}, &why)) << why;
  const auto status = run.process().waitForExit(kPromptExit);
  ASSERT_TRUE(status.has_value()) << "still running after q" << run.describe();
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
  EXPECT_EQ(run.out(), console(GREETING + PROMPT + "\n"));
  EXPECT_EQ(run.err(), "");
}

// Closing the window in each phase of a run ends it at once, quietly, with status 0 and the
// last console line ended.
enum class Phase { ClickWait, Search, OneSecondPause, Playback };

struct CloseCase {
  const char* name;
  Phase phase;
  const char* fixture;
  const char* pauseScale;  // "" for the normal pace
};

void PrintTo(const CloseCase& test, std::ostream* out) {
  *out << test.name;
}

class CloseWindowTest : public WineWindowTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseWindowTest, EndsTheRunPromptlyAndQuietly) {
  const CloseCase& test = GetParam();
  ProgramRun run(test.fixture, env(test.pauseScale));
  ASSERT_TRUE(reachClickWait(run));
  std::string expected = console(GREETING) + PROMPT;
  if (test.phase != Phase::ClickWait) {
    ASSERT_TRUE(clickToStart(run));
    expected += "\r\n";
  }
  if (test.phase == Phase::OneSecondPause || test.phase == Phase::Playback) {
    expected += crlf(FOUND);
    ASSERT_TRUE(run.waitForStdoutStart(expected, kPacedPhase)) << run.describe();
  }
  if (test.phase == Phase::Playback) {
    expected += SOLUTION_ECHO.substr(0, 3);
    ASSERT_TRUE(run.waitForStdoutStart(expected, kPacedPhase)) << run.describe();
    ASSERT_EQ(run.out(), console(SOLVED_RUN).substr(0, run.out().size()));
  } else {
    ASSERT_EQ(run.out(), expected) << "the run went past the phase before the close";
  }

  closeAndExpectCleanExit(run);
  const std::string& out = run.out();
  if (test.phase == Phase::Playback) {
    // The echo stops part way, and its line is ended.
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.substr(out.size() - 2), "\r\n") << quoted(out);
    const std::string echoed = out.substr(0, out.size() - 2);
    EXPECT_EQ(echoed, console(SOLVED_RUN).substr(0, echoed.size())) << quoted(out);
    EXPECT_LT(echoed.size(), console(SOLVED_RUN).size() - 2) << "the playback had already finished";
  } else {
    if (test.phase == Phase::ClickWait)
      expected += "\r\n";
    EXPECT_EQ(out, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryPhase, CloseWindowTest,
    testing::Values(CloseCase{"DuringTheClickWait", Phase::ClickWait, "solvable-7x5.txt", ""},
                    CloseCase{"DuringTheSearch", Phase::Search, "no-solution-7x5.txt", ""},
                    CloseCase{"DuringTheOneSecondPause", Phase::OneSecondPause, "solvable-7x5.txt",
                              ""},
                    CloseCase{"DuringThePlayback", Phase::Playback, "solvable-7x5.txt", "0.5"}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(WineWindowTest, ErrorIsReportedOnStderrAndInAMessageBox) {
  ProgramRun run("negative-rows.txt", env("0"));
  const std::string message = "Error: Attempt to resize grid to invalid size (-3, 5)\r\n";
  ASSERT_TRUE(run.process().waitUntil([&] { return run.err().size() >= message.size(); }, kStartup))
      << run.describe();
  EXPECT_EQ(run.err(), message);
  EXPECT_EQ(run.out(), console(GREETING));

  const auto box = server->findWindow("Error!", kFindWindow);
  ASSERT_TRUE(box.has_value()) << "no \"Error!\" box" << run.describe();
  // The board window was closed before the report.
  EXPECT_FALSE(server->findWindowNamed("Quillo", Clock::duration::zero()).has_value());
  EXPECT_FALSE(run.process().hasEnded()) << "the box did not wait to be dismissed";

  // Wine takes keys from the keyboard focus, not from events sent to a window.
  const auto focus = runTool({"xdotool", "windowfocus", "--sync", std::to_string(*box)},
                             server->environment(), seconds(5));
  ASSERT_TRUE(focus.succeeded()) << focus.describe();
  std::string why;
  ASSERT_TRUE(server->typeKeys({"Return"}, &why)) << why;
  const auto status = run.process().waitForExit(kPromptExit);
  ASSERT_TRUE(status.has_value()) << "still running after the box was dismissed";
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
  EXPECT_EQ(run.err(), message);
  EXPECT_EQ(run.out(), console(GREETING));
  EXPECT_FALSE(server->findWindow("Error!", Clock::duration::zero()).has_value());
}

// Started on a terminal, the program gets a console from Wine, which draws it on that terminal
// with escape sequences of its own (a blank, for one, becomes a cursor movement): only whole
// texts are looked for within them; the tests above check the output exactly. At the end the
// console's title is set, and the run waits for Enter there. (Whether an Enter typed during
// the run is dropped is not tested here: under Wine's console such an Enter did not end the
// run even with the drop left out.)
TEST_F(WineWindowTest, OnAConsoleTheRunEndsWithTheTitleAndAWaitForEnter) {
  ProgramRun run("solvable-7x5.txt", env("0.2"), true);
  const auto holds = [&](const std::string& text) {
    return run.out().find(text) != std::string::npos;
  };
  ASSERT_TRUE(run.process().waitUntil([&] { return holds(PROMPT); }, kStartup)) << run.describe();
  ASSERT_TRUE(findWindow());
  ASSERT_TRUE(clickInTheMiddle(run));
  ASSERT_TRUE(run.process().waitUntil([&] { return holds("A solution was found."); }, kPacedPhase))
      << run.describe();
  const std::string& title = WAIT_TITLE;
  ASSERT_TRUE(run.process().waitUntil([&] { return holds(title); }, kPacedPhase)) << run.describe();
  EXPECT_FALSE(run.process().waitUntil([&] { return run.process().hasEnded(); }, kProveStill))
      << "the program did not wait for Enter" << run.describe();

  // A console sends Enter as a carriage return.
  ASSERT_TRUE(run.process().type("\r"));
  const auto status = run.process().waitForExit(kPromptExit);
  ASSERT_TRUE(status.has_value()) << "still waiting after Enter" << run.describe();
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
  EXPECT_EQ(run.err(), "");
}

}  // namespace
