// The keys and the title bar of the board window, on the headless platform: keys are
// scripted, pauses are read back as recorded, and the title's rate is measured against a
// clock that runs on the recorded pauses, as the run's own time would.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "call_counter.h"
#include "display/puzzle_display.h"
#include "kit/headless/headless_platform.h"
#include "kit/stack.h"
#include "reader/puzzle_file.h"
#include "search/counting_display.h"
#include "search/path_search.h"
#include "support/expect_error.h"
#include "support/window_events.h"

namespace {

using kit::Key;

const std::string NEVER = "headless window: waiting for an event that will never come";

// The figures the title reports during a search, after each feedback call.
struct Figures {
  int walk;
  long entered;
  long deadEnds;
};

struct FigureRecorder {
  CountingDisplay counts;
  int walk = 0;
  std::vector<Figures> afterCall;
  void record() { afterCall.push_back({walk, counts.cellsEntered(), counts.deadEnds()}); }
  void markOnPath(const coord& cell) {
    counts.markOnPath(cell);
    walk++;
    record();
  }
  void markDeadEnd(const coord& cell) {
    counts.markDeadEnd(cell);
    record();
  }
  void unmarkCell(const coord& cell) {
    counts.unmarkCell(cell);
    walk--;
    record();
  }
};

std::string plural(long n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

class WatchingControlsTest : public ::testing::Test {
 protected:
  WatchingControlsTest() { readPuzzleFile(grid, start, QUILLO_SOURCE_DIR "/puzzles/small.txt"); }
  ~WatchingControlsTest() override { kit::installPlatform(nullptr); }

  // A fresh platform and board window, the board drawn, in the given phase. The headless
  // window's clock, which the title's rate is measured by, moves only by the pauses recorded.
  PuzzleDisplay& open(RunPhase phase, double pauseScale = 1) {
    display.reset();
    log = &kit::installHeadlessPlatform();
    kit::WindowOptions options;
    options.pauseScale = pauseScale;
    display = std::make_unique<PuzzleDisplay>(options);
    display->drawBoard(grid);
    display->setPhase(phase);
    return *display;
  }

  // The time of the run, in milliseconds, once the first `pauses` recorded pauses are over.
  double timeAfter(std::size_t pauses) const {
    return std::accumulate(log->pauses.begin(),
                           log->pauses.begin() + static_cast<std::ptrdiff_t>(pauses), 0.0);
  }

  std::vector<coord> solution() const {
    CountingDisplay counter;
    kit::Stack<coord> path;
    EXPECT_TRUE(solvePuzzle(counter, grid, NUMERAL_SEQUENCE, start, path));
    std::vector<coord> cells;
    while (!path.isEmpty())
      cells.push_back(path.pop());
    return cells;
  }

  kit::Grid<char> grid;
  coord start;
  kit::HeadlessLog* log = nullptr;
  std::unique_ptr<PuzzleDisplay> display;
};

TEST_F(WatchingControlsTest, SpacePausesTheSearchAndSpaceResumesIt) {
  PuzzleDisplay& board = open(RunPhase::SEARCHING);
  // Paused in the first call's pause; while it holds the window still shows itself again
  // when exposed, and other input changes nothing.
  log->script = {keyPress(Key::SPACE),
                 {kit::WindowEvent::EXPOSED},
                 keyPress(Key::OTHER),
                 keyPress(Key::SPACE)};
  const int presentsBefore = log->presents;
  kit::Stack<coord> path;
  ASSERT_TRUE(solvePuzzle(board, grid, NUMERAL_SEQUENCE, start, path));
  EXPECT_FALSE(board.isPaused());
  EXPECT_TRUE(log->script.empty());
  // The same search as without keys: every call paused 20 ms, the held one included.
  EXPECT_EQ(log->pauses, std::vector<double>(183 + 3 * 55, 20));
  EXPECT_EQ(log->presents - presentsBefore, 183 + 3 * 55 + 1);
  const std::string first = "Quillo - searching - walk 1/183, 1 cell entered, 0 dead ends";
  ASSERT_GE(log->titles.size(), 3u);
  EXPECT_EQ(log->titles[0], first);
  EXPECT_EQ(log->titles[1], first + ", paused");
  EXPECT_EQ(log->titles[2], first);
}

TEST_F(WatchingControlsTest, EachStepWhilePausedLetsExactlyOneFeedbackCallThrough) {
  for (const int steps : {1, 2, 5}) {
    SCOPED_TRACE(std::to_string(steps) + " steps");
    PuzzleDisplay& board = open(RunPhase::SEARCHING);
    log->script = {keyPress(Key::SPACE)};
    for (int i = 0; i < steps; i++)
      log->script.push_back(keyPress(i % 2 == 0 ? Key::RIGHT : Key::PERIOD));
    CallCounter counter{board};
    kit::Stack<coord> path;
    // The call after the last step holds, and headless nothing more can come.
    expectError([&] { solvePuzzle(counter, grid, NUMERAL_SEQUENCE, start, path); }, NEVER);
    EXPECT_EQ(log->pauses, std::vector<double>(static_cast<std::size_t>(steps), 20));
    EXPECT_EQ(counter.calls, steps + 1);
    EXPECT_EQ(log->titles.back(),
              "Quillo - searching - walk " + std::to_string(steps + 1) + "/183, " +
                  plural(steps + 1, "cell entered", "cells entered") + ", 0 dead ends, paused");
  }
}

TEST_F(WatchingControlsTest, EachStepWhilePausedLetsExactlyOnePlaybackStepThrough) {
  const std::vector<coord> walk = solution();
  PuzzleDisplay& board = open(RunPhase::PLAYING_BACK);
  log->script = {keyPress(Key::SPACE), keyPress(Key::RIGHT), keyPress(Key::PERIOD)};
  std::size_t shown = 0;
  expectError(
      [&] {
        for (const coord& cell : walk) {
          board.showSolutionStep(cell);
          shown++;
        }
      },
      NEVER);
  EXPECT_EQ(shown, 2u);
  EXPECT_EQ(log->pauses, std::vector<double>(2, 100));
  EXPECT_EQ(log->titles.back(), "Quillo - playing back - step 3/183, paused");
}

TEST_F(WatchingControlsTest, SpeedKeysDoubleAndHalveThePausesBetweenTheirLimits) {
  struct Case {
    std::vector<Key> keys;
    double pauseScale;
    double playbackPause;  // of a 100 ms playback step
    double searchPause;    // of a 20 ms search step
    std::string speed;     // as the title says it
  };
  const std::vector<Key> sixteen(4, Key::PLUS), eighth(3, Key::MINUS);
  auto times = [](int n, Key k) { return std::vector<Key>(static_cast<std::size_t>(n), k); };
  auto then = [](std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {{}, 1, 100, 20, ""},
      {{Key::PLUS}, 1, 50, 10, ", 2x speed"},
      {{Key::EQUALS, Key::PLUS}, 1, 25, 5, ", 4x speed"},
      {sixteen, 1, 6.25, 1.25, ", 16x speed"},  // to the microsecond
      {times(9, Key::PLUS), 1, 6.25, 1.25, ", 16x speed"},
      {{Key::MINUS}, 1, 200, 40, ", 1/2x speed"},
      {eighth, 1, 800, 160, ", 1/8x speed"},
      {times(9, Key::MINUS), 1, 800, 160, ", 1/8x speed"},
      {then(times(9, Key::PLUS), eighth), 1, 50, 10, ", 2x speed"},  // held at 16x first
      {then(times(9, Key::PLUS), times(9, Key::MINUS)), 1, 800, 160, ", 1/8x speed"},
      {then(eighth, {Key::ZERO}), 1, 100, 20, ""},
      {then(sixteen, {Key::ZERO, Key::PLUS}), 1, 50, 10, ", 2x speed"},
      // with the pause scale the program was given
      {{Key::PLUS}, 0.5, 25, 5, ", 2x speed"},
      {eighth, 0.5, 400, 80, ", 1/8x speed"},
      {then(sixteen, {Key::ZERO}), 0.5, 50, 10, ""},
      {eighth, 0, 0, 0, ", 1/8x speed"},
  };
  const std::vector<coord> walk = solution();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.keys.size() << " keys, pause scale " << c.pauseScale << "," << c.speed);
    PuzzleDisplay& board = open(RunPhase::PLAYING_BACK, c.pauseScale);
    // The keys come during the first step's pause, which they shorten or stretch; the second
    // runs at the speed they set.
    for (const Key k : c.keys)
      log->script.push_back(keyPress(k));
    log->script.push_back(TIMED_OUT);
    board.showSolutionStep(walk[0]);
    board.showSolutionStep(walk[1]);
    ASSERT_EQ(log->pauses.size(), 2u);
    EXPECT_EQ(log->pauses[1], c.playbackPause);
    EXPECT_EQ(board.titleText(), "Quillo - playing back - step 2/183" + c.speed);
    // A key that changes the speed changes the title at once.
    if (!c.speed.empty()) {
      EXPECT_NE(std::find(log->titles.begin(), log->titles.end(),
                          "Quillo - playing back - step 1/183" + c.speed),
                log->titles.end());
    }
    // The speed holds on into the search's shorter pauses.
    board.drawBoard(grid);
    board.setPhase(RunPhase::SEARCHING);
    board.markOnPath(start);
    EXPECT_EQ(log->pauses.back(), c.searchPause);
  }
}

TEST_F(WatchingControlsTest, TheTitleNamesEachPhaseAndFollowsTheFiguresTenTimesASecond) {
  FigureRecorder figures;
  {
    kit::Stack<coord> path;
    ASSERT_TRUE(solvePuzzle(figures, grid, NUMERAL_SEQUENCE, start, path));
  }
  const std::size_t searchCalls = figures.afterCall.size();
  ASSERT_EQ(searchCalls, 183u + 3 * 55);

  // The run as the program makes it, at full speed.
  PuzzleDisplay& board = open(RunPhase::WAITING_FOR_CLICK);
  EXPECT_EQ(log->titles, std::vector<std::string>{"Quillo - waiting for a click"});
  board.setPhase(RunPhase::SEARCHING);
  kit::Stack<coord> path;
  ASSERT_TRUE(solvePuzzle(board, grid, NUMERAL_SEQUENCE, start, path));
  board.setPhase(RunPhase::SOLVED);
  board.pause(1000);
  board.drawBoard(grid);
  board.setPhase(RunPhase::PLAYING_BACK);
  while (!path.isEmpty())
    board.showSolutionStep(path.pop());
  ASSERT_EQ(log->pauses.size(), searchCalls + 1 + 183);

  struct Title {
    std::string text;
    std::string phase;
    double at;  // ms into the run
  };
  std::vector<Title> titles;
  for (std::size_t i = 0; i < log->titles.size(); i++) {
    const std::string& text = log->titles[i];
    const std::size_t dash = text.find(" - ", 9);
    titles.push_back({text, text.substr(9, dash - 9), timeAfter(log->titlePauseCounts[i])});
  }

  // Each title says exactly what the board shows as it is sent.
  int searching = 0, playing = 0;
  for (std::size_t i = 0; i < titles.size(); i++) {
    SCOPED_TRACE(titles[i].text);
    const std::size_t pausesBefore = log->titlePauseCounts[i];
    std::string expected;
    if (i == 0) {
      expected = "Quillo - waiting for a click";
    } else if (pausesBefore < searchCalls) {
      // sent during call pausesBefore + 1, before its pause
      const Figures& f = figures.afterCall[pausesBefore];
      expected = "Quillo - searching - walk " + std::to_string(f.walk) + "/183, " +
                 plural(f.entered, "cell entered", "cells entered") + ", " +
                 plural(f.deadEnds, "dead end", "dead ends");
      searching++;
    } else if (pausesBefore == searchCalls) {
      expected = "Quillo - solved - 238 cells entered, 55 dead ends";
    } else {
      expected =
          "Quillo - playing back - step " + std::to_string(pausesBefore - searchCalls) + "/183";
      playing++;
    }
    EXPECT_EQ(titles[i].text, expected);
  }
  // The first and last steps of each phase are named.
  EXPECT_EQ(titles[1].text, "Quillo - searching - walk 1/183, 1 cell entered, 0 dead ends");
  EXPECT_EQ(titles.back().text, "Quillo - playing back - step 183/183");

  // Within a phase titles come a tenth of a second apart, and never later than one step
  // after that; so never more than ten in any second but for the changes of phase.
  for (std::size_t i = 1; i < titles.size(); i++) {
    SCOPED_TRACE(titles[i].text);
    if (titles[i].phase != titles[i - 1].phase)
      continue;
    const double gap = titles[i].at - titles[i - 1].at;
    EXPECT_GE(gap, 100);
    EXPECT_LE(gap, titles[i].phase == "searching" ? 120 : 100);
  }
  for (std::size_t i = 0; i < titles.size(); i++) {
    int inSecond = 0;
    for (std::size_t j = i; j < titles.size() && titles[j].at < titles[i].at + 1000; j++)
      inSecond += j == 0 || titles[j].phase == titles[j - 1].phase;
    EXPECT_LE(inSecond, 10) << "from " << titles[i].text;
  }
  // A search of about 8 s at full speed is followed in some 80 titles, and a playback of
  // 18.3 s in one title a step.
  const double searchMs = 20.0 * static_cast<double>(searchCalls);
  EXPECT_GE(searching, static_cast<int>(searchMs / 120));
  EXPECT_LE(searching, static_cast<int>(searchMs / 100) + 1);
  EXPECT_EQ(playing, 183);
}

TEST_F(WatchingControlsTest, AFailedSearchEndsOnItsFigures) {
  kit::Grid<char> unsolvable;
  coord from;
  readPuzzleFile(unsolvable, from, QUILLO_SOURCE_DIR "/puzzles/no-solution.txt");
  CountingDisplay counts;
  kit::Stack<coord> path;
  ASSERT_FALSE(solvePuzzle(counts, unsolvable, NUMERAL_SEQUENCE, from, path));
  ASSERT_GT(counts.deadEnds(), 1);

  PuzzleDisplay& board = open(RunPhase::WAITING_FOR_CLICK);
  board.drawBoard(unsolvable);
  board.setPhase(RunPhase::SEARCHING);
  ASSERT_FALSE(solvePuzzle(board, unsolvable, NUMERAL_SEQUENCE, from, path));
  board.setPhase(RunPhase::NO_SOLUTION);
  EXPECT_EQ(log->titles.back(), "Quillo - no solution - " +
                                    plural(counts.cellsEntered(), "cell entered", "cells entered") +
                                    ", " + plural(counts.deadEnds(), "dead end", "dead ends"));
}

}  // namespace
