// The built program in a real X server: what its window shows, how it answers the mouse and
// the close button in every phase of a run, and how it reports errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "window_fixture.h"
#include "x_session.h"

namespace {

using namespace xvfb;

// The tests that run the program in the X server, whose window is the drawing area itself.
class ProgramWindowTest : public WindowFixture {};

TEST_F(ProgramWindowTest, BoardIsLaidOutInTheWindowAtTheClickWait) {
  const Puzzle puzzle = loadPuzzle("solvable-7x5.txt");
  ProgramRun run("solvable-7x5.txt", env("0"));
  ASSERT_TRUE(reachClickWait(run));

  const auto info = server->windowInfo(window);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->width, WINDOW_SIDE);
  EXPECT_EQ(info->height, WINDOW_SIDE);
  const auto shot = server->capture(window);
  ASSERT_TRUE(shot.has_value());
  ASSERT_EQ(shot->width, WINDOW_SIDE);
  ASSERT_EQ(shot->height, WINDOW_SIDE);
  EXPECT_TRUE(boardMatchesLayout(*shot, puzzle));

  closeAndExpectCleanExit(run);
}

TEST_F(ProgramWindowTest, OnlyAClickStartsTheRunWhichThenPrintsTheWholeSolution) {
  ProgramRun run("solvable-7x5.txt", env("0"));
  ASSERT_TRUE(reachClickWait(run));

  // Pointer motion inside the window and key presses other than Enter (the pointer's window
  // has the focus, as no window manager runs) must leave the program waiting.
  std::string why;
  ASSERT_TRUE(server->moveMouse(window, 40, 30, &why)) << why;
  ASSERT_TRUE(server->moveMouse(window, 300, 420, &why)) << why;
  ASSERT_TRUE(server->typeKeys({"a", "space", "Right", "period", "Tab", "KP_Add"}, &why)) << why;
  EXPECT_FALSE(run.process().waitUntil(
      [&] { return run.out() != GREETING + PROMPT || run.process().hasEnded(); }, kProveStill))
      << "moving the mouse or typing ended the click wait" << run.describe();

  ASSERT_TRUE(clickToStart(run));
  expectRunToEnd(run, SOLVED_RUN);
}

// Enter in the window, either of the two, starts the search as a click does: for whoever
// has no mouse.
TEST_F(ProgramWindowTest, EnterInTheWindowStartsTheRunAsAClickDoes) {
  for (const std::string key : {"Return", "KP_Enter"}) {
    SCOPED_TRACE(key);
    ProgramRun run("solvable-7x5.txt", env("0"));
    ASSERT_TRUE(reachClickWait(run));
    std::string why;
    // The pointer in the window gives it the keyboard's focus.
    ASSERT_TRUE(server->moveMouse(window, 40, 30, &why)) << why;
    ASSERT_TRUE(run.process().waitUntilIdle(kSettled, kBoardShown)) << run.describe();
    ASSERT_TRUE(server->typeKeys({key}, &why)) << why;
    expectRunToEnd(run, SOLVED_RUN, "Enter did not start the run");
  }
}

TEST_F(ProgramWindowTest, PuzzleWithoutSolutionIsReported) {
  ProgramRun run("no-solution-7x5.txt", env("0"));
  ASSERT_TRUE(reachClickWait(run));
  ASSERT_TRUE(clickToStart(run));
  expectRunToEnd(run, GREETING + PROMPT + "\n" + NO_SOLUTION);
}

// The output of a run whose window was closed during the playback: the echo stops part way,
// and its line is ended.
void expectEchoCutShort(const std::string& out) {
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\n') << quoted(out);
  const std::string echoed = out.substr(0, out.size() - 1);
  EXPECT_EQ(echoed, SOLVED_RUN.substr(0, echoed.size())) << quoted(out);
  EXPECT_GT(echoed.size(), (GREETING + PROMPT + "\n" + FOUND).size()) << quoted(out);
  EXPECT_LT(echoed.size(), SOLVED_RUN.size() - 1) << "the playback had already finished";
}

// What one screenshot taken during the playback shows; faults are collected as text.
struct PlaybackFrame {
  int heads = 0;
  int trails = 0;
  std::string faults;
};

PlaybackFrame readPlaybackFrame(const Screenshot& shot, const Puzzle& puzzle) {
  const Rgb head = xvfb::rgbFromHex("#44aa44");
  const Rgb trail = xvfb::rgbFromHex("#ccffcc");
  const Layout layout(puzzle);
  PlaybackFrame frame;
  for (int r = 0; r < puzzle.rows; r++) {
    for (int c = 0; c < puzzle.cols; c++) {
      const std::string where = "\n  cell (" + std::to_string(r) + ", " + std::to_string(c) + ")";
      // Opposite corners of the inner box, clear of the character, and the ring around it.
      const auto inner = layout.innerBox(r, c);
      const Rgb seen = shot.at(inner.left + 2, inner.top + 2);
      const Rgb opposite = shot.at(inner.right - 3, inner.bottom - 3);
      if (opposite != seen) {
        frame.faults += where + ": inner box " + toString(seen) + " and " + toString(opposite);
      }
      const auto box = layout.box(r, c);
      if (shot.at(box.left + 3, box.top + 3) != kWhite)
        frame.faults += where + ": ring not white";
      if (seen == head) {
        frame.heads++;
      } else if (seen == trail) {
        frame.trails++;
        if (puzzle.at(r, c) == ' ')
          frame.faults += where + ": a blank in the numeral's trail";
      } else if (seen != kWhite) {
        frame.faults += where + ": inner box " + toString(seen);
      }
    }
  }
  // The screen shows what was presented as a step's pause began: exactly one cell flashing.
  if (frame.heads != 1)
    frame.faults += "\n  " + std::to_string(frame.heads) + " green cells";
  if (frame.trails > 7)
    frame.faults += "\n  more light-green cells than a numeral has letters";
  // The board was redrawn clean before the playback: none of the search's colours remain.
  for (const char* searchColour : {"#2222aa", "#ccccff", "#ff4444"}) {
    const Rgb colour = xvfb::rgbFromHex(searchColour);
    if (std::count(shot.pixels.begin(), shot.pixels.end(), colour) != 0) {
      frame.faults += std::string("\n  the search's colour ") + searchColour + " is on the board";
    }
  }
  return frame;
}

TEST_F(ProgramWindowTest, PlaybackFlashesTheCellGreenAndKeepsTheNumeralLightGreen) {
  const Puzzle puzzle = loadPuzzle("solvable-7x5.txt");
  ProgramRun run("solvable-7x5.txt", env("0.5"));
  ASSERT_TRUE(reachClickWait(run));
  ASSERT_TRUE(clickToStart(run));
  const std::string playing = GREETING + PROMPT + "\n" + FOUND;
  ASSERT_TRUE(run.waitForStdoutStart(playing + SOLUTION_ECHO.substr(0, 1), kPacedPhase))
      << run.describe();

  // Look at the board again and again while the first numerals are spelled, until a frame
  // has caught the light-green letters of a numeral behind the flashing cell.
  const std::size_t stopAt = playing.size() + 40;
  int frames = 0;
  bool sawTrail = false;
  while (!sawTrail && run.out().size() < stopAt && !run.process().hasEnded()) {
    const auto shot = server->capture(window);
    ASSERT_TRUE(shot.has_value()) << "the window went away during the playback";
    const PlaybackFrame frame = readPlaybackFrame(*shot, puzzle);
    frames++;
    ASSERT_EQ(frame.faults, "") << "frame " << frames << " after " << quoted(run.out());
    sawTrail = frame.trails > 0;
    run.process().waitUntil([] { return false; }, milliseconds(5));
  }
  EXPECT_TRUE(sawTrail) << "no light-green letters in " << frames << " frames";

  closeAndExpectCleanExit(run);
  expectEchoCutShort(run.out());
}

// Closing the window in each phase of a run ends it at once, quietly, with status 0 and the
// last console line ended. On a terminal too it does not wait for Enter.
enum class Phase { ClickWait, Search, OneSecondPause, Playback };

struct CloseCase {
  const char* name;
  Phase phase;
  const char* fixture;
  const char* pauseScale;  // "" for the normal pace
  bool terminal = false;
};

void PrintTo(const CloseCase& test, std::ostream* out) {
  *out << test.name;
}

class CloseWindowTest : public ProgramWindowTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseWindowTest, EndsTheRunPromptlyAndQuietly) {
  const CloseCase& test = GetParam();
  ProgramRun run(test.fixture, env(test.pauseScale), test.terminal);
  ASSERT_TRUE(reachClickWait(run));
  std::string expected = GREETING + PROMPT;
  if (test.phase != Phase::ClickWait) {
    ASSERT_TRUE(clickToStart(run));
    expected += "\n";
  }
  if (test.phase == Phase::OneSecondPause || test.phase == Phase::Playback) {
    expected += FOUND;
    ASSERT_TRUE(run.waitForStdoutStart(expected, kPacedPhase)) << run.describe();
  }
  if (test.phase == Phase::Playback) {
    expected += SOLUTION_ECHO.substr(0, 3);
    ASSERT_TRUE(run.waitForStdoutStart(expected, kPacedPhase)) << run.describe();
  }
  if (test.phase == Phase::Playback) {
    // Steps follow each other quickly here: a few more may be echoed before the close.
    ASSERT_EQ(run.out(), SOLVED_RUN.substr(0, run.out().size()));
  } else {
    ASSERT_EQ(run.out(), expected) << "the run went past the phase before the close";
  }

  closeAndExpectCleanExit(run);
  if (test.phase == Phase::Playback) {
    expectEchoCutShort(run.out());
  } else {
    // Only the prompt's line can still be open here, at the click wait.
    if (test.phase == Phase::ClickWait)
      expected += "\n";
    EXPECT_EQ(run.out(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryPhase, CloseWindowTest,
    testing::Values(
        CloseCase{"DuringTheClickWait", Phase::ClickWait, "solvable-7x5.txt", ""},
        // At the normal pace this search takes many seconds before it gives up.
        CloseCase{"DuringTheSearch", Phase::Search, "no-solution-7x5.txt", ""},
        CloseCase{"DuringTheOneSecondPause", Phase::OneSecondPause, "solvable-7x5.txt", ""},
        CloseCase{"DuringThePlayback", Phase::Playback, "solvable-7x5.txt", "0.5"},
        CloseCase{"DuringTheSearchOnATerminal", Phase::Search, "no-solution-7x5.txt", "", true},
        CloseCase{"DuringThePlaybackOnATerminal", Phase::Playback, "solvable-7x5.txt", "0.5",
                  true}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// On a terminal the program holds the console open once the run is over, until Enter. An
// Enter typed while the run goes on is not taken for that answer.
TEST_F(ProgramWindowTest, OnATerminalOnlyAnEnterTypedAfterTheRunEndsTheFinalWait) {
  ProgramRun run("solvable-7x5.txt", env("0.2"), true);
  ASSERT_TRUE(reachClickWait(run));
  ASSERT_TRUE(clickToStart(run));
  ASSERT_TRUE(run.process().type("typed during the search\n"));
  const std::string playing = GREETING + PROMPT + "\n" + FOUND;
  ASSERT_TRUE(run.waitForStdoutStart(playing + SOLUTION_ECHO.substr(0, 3), kPacedPhase))
      << run.describe();
  ASSERT_TRUE(run.process().type("\n"));
  ASSERT_TRUE(run.process().type("typed without an Enter"));
  // The echo must still have been under way as the keys went in.
  ASSERT_LT(run.out().size(), SOLVED_RUN.size()) << run.describe();

  // The whole solution, then the console's title: the final wait has begun.
  ASSERT_TRUE(run.waitForStdout(SOLVED_RUN + WAIT_TITLE, kPacedPhase)) << run.describe();
  EXPECT_FALSE(run.process().waitUntil([&] { return run.process().hasEnded(); }, kProveStill))
      << "the program ended on what was typed during the run" << run.describe();

  ASSERT_TRUE(run.process().type("\n"));
  const auto status = run.process().waitForExit(kPromptExit);
  ASSERT_TRUE(status.has_value()) << "still waiting after a fresh Enter" << run.describe();
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
  EXPECT_EQ(run.out(), SOLVED_RUN + WAIT_TITLE);
  EXPECT_EQ(run.err(), "");
}

TEST_F(ProgramWindowTest, ErrorIsReportedOnStderrAndInAMessageBox) {
  ProgramRun run("negative-rows.txt", env("0"));
  // Whatever happens below, no box is left open and no program left running.
  struct DismissBoxes {
    XServer* server;
    Process& process;
    ~DismissBoxes() {
      if (process.hasEnded())
        return;
      for (const unsigned long box : server->listWindowsNamed("Error!")) {
        server->sendKeyTo(box, "Return", nullptr);
      }
      process.waitForExit(kPromptExit);
      process.kill();
    }
  } guard{server, run.process()};

  const std::string message = "Error: Attempt to resize grid to invalid size (-3, 5)\n";
  ASSERT_TRUE(run.process().waitUntil([&] { return run.err().size() >= message.size(); }, kStartup))
      << run.describe();
  EXPECT_EQ(run.err(), message);
  EXPECT_EQ(run.out(), GREETING);

  std::vector<unsigned long> boxes;
  const auto deadline = Clock::now() + kFindWindow;
  while (boxes.empty() && Clock::now() < deadline && !run.process().hasEnded()) {
    boxes = server->listWindowsNamed("Error!");
    if (boxes.empty())
      run.process().waitUntil([] { return false; }, milliseconds(100));
  }
  ASSERT_EQ(boxes.size(), 1u) << "expected one \"Error!\" box" << run.describe();
  // The board window was closed before the report.
  EXPECT_FALSE(server->findWindowNamed("Quillo", Clock::duration::zero()).has_value());
  EXPECT_FALSE(run.process().hasEnded()) << "the box did not wait to be dismissed";

  std::string why;
  ASSERT_TRUE(server->sendKeyTo(boxes.front(), "Return", &why)) << why;
  const auto status = run.process().waitForExit(kPromptExit);
  ASSERT_TRUE(status.has_value()) << "still running after the box was dismissed";
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
  EXPECT_EQ(run.err(), message);
  EXPECT_EQ(run.out(), GREETING);
  EXPECT_TRUE(server->listWindowsNamed("Error!").empty());
}

// At zoom 2 the window is twice as wide and high, and drawn at that resolution: the board
// passes the same checks with every position doubled.
TEST_F(ProgramWindowTest, QuilloZoomTwoDrawsTheBoardAtTwiceTheResolution) {
  const Puzzle puzzle = loadPuzzle("solvable-7x5.txt");
  ProgramRun run("solvable-7x5.txt",
                 server->environment({"QUILLO_PAUSE_SCALE=0", "QUILLO_ZOOM=2"}));
  ASSERT_TRUE(reachClickWait(run));
  const auto info = server->windowInfo(window);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->width, 2 * WINDOW_SIDE);
  EXPECT_EQ(info->height, 2 * WINDOW_SIDE);
  const auto shot = server->capture(window);
  ASSERT_TRUE(shot.has_value());
  // Among its checks, every outline is two pixels wide, on the box's edges worked out at
  // this resolution: an enlarged 504-pixel board, whose edges lie on even pixels only, would
  // not pass, nor would outlines one pixel wide.
  EXPECT_TRUE(boardMatchesLayout(*shot, puzzle, 2));
  // A click anywhere in the larger window starts the run, which then goes as ever.
  ASSERT_TRUE(clickToStart(run));
  expectRunToEnd(run, SOLVED_RUN);
}

// Without QUILLO_ZOOM the zoom follows the desktop's scale: the X server's Xft.dpi resource,
// or else GDK_SCALE.
TEST_F(ProgramWindowTest, TheDesktopsScaleSetsTheZoomUnlessQuilloZoomSaysOtherwise) {
  struct Case {
    const char* resources;
    std::vector<std::string> env;
    int side;
  };
  const Case cases[] = {
      {"Xft.dpi: 144\n", {}, 756}, {"Xft.antialias: 1\nXft.dpi:\t192\n", {"GDK_SCALE=3"}, 1008},
      {"", {"GDK_SCALE=2"}, 1008}, {"Xft.dpi: 192\n", {"QUILLO_ZOOM=1.25"}, 630},
      {"", {}, WINDOW_SIDE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.resources) + (c.env.empty() ? "" : c.env[0]));
    server->setResources(c.resources);
    std::vector<std::string> extra = c.env;
    extra.push_back("QUILLO_PAUSE_SCALE=0");
    ProgramRun run("solvable-7x5.txt", server->environment(extra));
    ASSERT_TRUE(reachClickWait(run));
    const auto info = server->windowInfo(window);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->width, c.side);
    EXPECT_EQ(info->height, c.side);
    closeAndExpectCleanExit(run);
    // The next run must not find this one's window.
    ASSERT_TRUE(run.process().waitUntil(
        [&] { return !server->findWindowNamed("Quillo", Clock::duration::zero()); }, kFindWindow));
  }
  server->setResources("");
}

// Space pauses a real run and resumes it: the echo of the playback stops, then goes on; the
// title says so meanwhile. q then ends the run as closing the window does.
TEST_F(ProgramWindowTest, SpacePausesARealRunAndQEndsIt) {
  ProgramRun run("solvable-7x5.txt", env("0.5"));
  ASSERT_TRUE(reachClickWait(run));
  ASSERT_TRUE(clickToStart(run));
  const std::string playing = GREETING + PROMPT + "\n" + FOUND;
  ASSERT_TRUE(run.waitForStdoutStart(playing + SOLUTION_ECHO.substr(0, 3), kPacedPhase))
      << run.describe();

  // The pointer is in the window, which therefore has the keyboard's focus.
  std::string why;
  ASSERT_TRUE(server->typeKeys({"space"}, &why)) << why;
  // The step under way when the key came finishes its pause only once resumed; allow the key
  // its way to the program, then the echo must stand still.
  run.process().waitUntil([] { return false; }, milliseconds(300));
  const std::string paused = run.out();
  EXPECT_LT(paused.size(), SOLVED_RUN.size()) << "the playback ended before the key";
  EXPECT_FALSE(run.process().waitUntil([&] { return run.out() != paused; }, seconds(1)))
      << "the echo went on while paused" << run.describe();
  const auto title = server->windowTitle(window);
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(title->rfind("Quillo - playing back - step ", 0), 0u) << *title;
  EXPECT_NE(title->find(", paused"), std::string::npos) << *title;

  ASSERT_TRUE(server->typeKeys({"space"}, &why)) << why;
  EXPECT_TRUE(
      run.process().waitUntil([&] { return run.out().size() > paused.size() + 2; }, seconds(5)))
      << "the echo did not go on after the second press" << run.describe();
  EXPECT_EQ(run.out(), SOLVED_RUN.substr(0, run.out().size()));

  ASSERT_TRUE(server->typeKeys({"q"}, &why)) << why;
  const auto status = run.process().waitForExit(kPromptExit);
  ASSERT_TRUE(status.has_value()) << "still running after q" << run.describe();
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
  EXPECT_EQ(run.err(), "");
  expectEchoCutShort(run.out());
}

// Left takes a paused real run back: after steps forward, as many steps back give the window
// the picture it had, and the echo written meanwhile is neither undone nor repeated. End goes
// back to the furthest step, and Space lets the run finish with the echo exact.
// i in a real window: the window grows to the right to make room for the inspector panel and
// shrinks back, and the board's region keeps its pixels all the while.
TEST_F(ProgramWindowTest, TheInspectorKeyGrowsTheWindowAndShrinksItBackKeepingTheBoard) {
  ProgramRun run("solvable-7x5.txt", env("0"));
  ASSERT_TRUE(reachClickWait(run));
  const auto before = server->capture(window);
  ASSERT_TRUE(before.has_value());
  ASSERT_EQ(before->width, 504);
  auto boardOf = [](const Screenshot& shot) {
    std::vector<Rgb> board;
    for (int y = 0; y < shot.height; y++) {
      for (int x = 0; x < 504 && x < shot.width; x++)
        board.push_back(shot.at(x, y));
    }
    return board;
  };
  // Waits for the window to be width wide and to show the board as before.
  auto shownAt = [&](int width) {
    std::optional<Screenshot> shot;
    run.process().waitUntil(
        [&] {
          const auto info = server->windowInfo(window);
          if (!info || info->width != width)
            return false;
          shot = server->capture(window);
          return shot && shot->width == width && boardOf(*shot) == boardOf(*before);
        },
        seconds(5));
    return shot && shot->width == width && boardOf(*shot) == boardOf(*before);
  };
  std::string why;
  ASSERT_TRUE(server->sendKeyTo(window, "i", &why)) << why;
  EXPECT_TRUE(shownAt(504 + 360)) << "the panel did not open beside the unchanged board";
  ASSERT_TRUE(server->sendKeyTo(window, "i", &why)) << why;
  EXPECT_TRUE(shownAt(504)) << "the window did not shrink back to the unchanged board";
  EXPECT_EQ(run.out(), GREETING + PROMPT);
  closeAndExpectCleanExit(run);
}

TEST_F(ProgramWindowTest, LeftKeysTakeAPausedRealRunBackToThePictureItHad) {
  ProgramRun run("solvable-7x5.txt", env("0.5"));
  ASSERT_TRUE(reachClickWait(run));
  ASSERT_TRUE(clickToStart(run));
  const std::string playing = GREETING + PROMPT + "\n" + FOUND;
  ASSERT_TRUE(run.waitForStdoutStart(playing + SOLUTION_ECHO.substr(0, 3), kPacedPhase))
      << run.describe();
  std::string why;
  ASSERT_TRUE(server->typeKeys({"space"}, &why)) << why;
  // Held once the step under way has shown; the echo then stands still.
  ASSERT_TRUE(run.process().waitUntilIdle(milliseconds(300), kBoardShown)) << run.describe();
  const std::string held = run.out();
  ASSERT_LT(held.size() + 4, SOLVED_RUN.size()) << "the playback ended before the key";
  const auto before = server->capture(window);
  ASSERT_TRUE(before.has_value());

  // Three steps on: each echoes its character.
  ASSERT_TRUE(server->typeKeys({"Right", "period", "Right"}, &why)) << why;
  ASSERT_TRUE(
      run.process().waitUntil([&] { return run.out().size() == held.size() + 3; }, seconds(5)))
      << run.describe();
  ASSERT_TRUE(run.process().waitUntilIdle(milliseconds(300), kBoardShown)) << run.describe();
  const std::string stepped = run.out();
  const auto after = server->capture(window);
  ASSERT_TRUE(after.has_value());
  EXPECT_NE(after->pixels, before->pixels) << "three playback steps changed nothing";

  // Three steps back: the picture the window had, and no more echo.
  ASSERT_TRUE(server->typeKeys({"Left", "comma", "Left"}, &why)) << why;
  const auto back = [&]() -> std::optional<Screenshot> {
    std::optional<Screenshot> shot;
    run.process().waitUntil(
        [&] {
          shot = server->capture(window);
          return shot && shot->pixels == before->pixels;
        },
        seconds(5));
    return shot;
  }();
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(back->pixels == before->pixels) << "three steps back is not the earlier picture";
  EXPECT_EQ(run.out(), stepped);
  const auto title = server->windowTitle(window);
  ASSERT_TRUE(title.has_value());
  // "Quillo - playing back - step K of K+3 so far - step J/183 - paused"
  unsigned long shown = 0, reached = 0, played = 0;
  ASSERT_EQ(std::sscanf(title->c_str(), "Quillo - playing back - step %lu of %lu so far - step %lu",
                        &shown, &reached, &played),
            3)
      << *title;
  EXPECT_EQ(reached, shown + 3) << *title;
  EXPECT_EQ(played, held.size() - playing.size() + 1) << *title;
  EXPECT_EQ(title->substr(title->size() - 9), " - paused") << *title;

  // End: the furthest step's picture again.
  ASSERT_TRUE(server->typeKeys({"End"}, &why)) << why;
  EXPECT_TRUE(run.process().waitUntil(
      [&] {
        const auto shot = server->capture(window);
        return shot && shot->pixels == after->pixels;
      },
      seconds(5)))
      << "End did not bring back the furthest step";
  EXPECT_EQ(run.out(), stepped);

  ASSERT_TRUE(server->typeKeys({"space"}, &why)) << why;
  const auto status = run.process().waitForExit(kPacedPhase);
  ASSERT_TRUE(status.has_value()) << "the run did not end" << run.describe();
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
  EXPECT_EQ(run.out(), SOLVED_RUN);
  EXPECT_EQ(run.err(), "");
}

TEST(ProgramWithoutDisplayTest, EndsTheRunWithAClearError) {
  // No DISPLAY and no WAYLAND_DISPLAY: there is nowhere to open the window.
  ProgramRun run("solvable-7x5.txt", xvfb::cleanEnvironment({"QUILLO_PAUSE_SCALE=0"}));
  // The window comes first, before the greeting: any console output means a window (of
  // some kind) was opened after all.
  run.process().waitUntil([&] { return run.process().hasEnded() || !run.out().empty(); }, kStartup);
  ASSERT_EQ(run.out(), "") << "the run went on without a display" << run.describe();
  const auto status = run.process().waitForExit(kStartup);
  ASSERT_TRUE(status.has_value()) << "the run did not end" << run.describe();
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
  const std::string& err = run.err();
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.rfind("Error: ", 0), 0u) << quoted(err);
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line expected: " << quoted(err);
  std::string lower = err;
  for (char& ch : lower)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_NE(lower.find("display"), std::string::npos) << "the cause is not named: " << quoted(err);
}

}  // namespace
