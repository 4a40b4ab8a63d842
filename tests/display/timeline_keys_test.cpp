// The keys that take the board window's show back and forth, on the headless platform: where
// each key lands, what the title then says, and how the run goes on from a step behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "call_counter.h"
#include "display/puzzle_display.h"
#include "kit/headless/headless_platform.h"
#include "kit/stack.h"
#include "reader/puzzle_file.h"
#include "search/counting_display.h"
#include "search/path_search.h"
#include "support/grids.h"
#include "support/images.h"
#include "support/window_events.h"

namespace {

using kit::Key;
using kit::WindowEvent;

std::vector<WindowEvent> timedOut(long count) {
  return std::vector<WindowEvent>(static_cast<std::size_t>(count), TIMED_OUT);
}

std::vector<WindowEvent> operator+(std::vector<WindowEvent> a, const std::vector<WindowEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string counted(long n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The search's feedback calls, with the figures after each: the steps of the show's search.
struct SearchSteps {
  CountingDisplay counts;
  int walk = 0;
  struct Step {
    bool deadEnd;
    int walk;
    long entered;
    long deadEnds;
  };
  std::vector<Step> steps;
  void record(bool deadEnd) {
    steps.push_back({deadEnd, walk, counts.cellsEntered(), counts.deadEnds()});
  }
  void markOnPath(const coord& cell) {
    counts.markOnPath(cell);
    walk++;
    record(false);
  }
  void markDeadEnd(const coord& cell) {
    counts.markDeadEnd(cell);
    record(true);
  }
  void unmarkCell(const coord& cell) {
    counts.unmarkCell(cell);
    walk--;
    record(false);
  }
  std::vector<long> deadEndSteps() const {
    std::vector<long> found;
    for (std::size_t i = 0; i < steps.size(); i++) {
      if (steps[i].deadEnd)
        found.push_back(static_cast<long>(i) + 1);
    }
    return found;
  }
  long count() const { return static_cast<long>(steps.size()); }
};

class TimelineKeysTest : public ::testing::Test {
 protected:
  ~TimelineKeysTest() override {
    display.reset();
    kit::installPlatform(nullptr);
  }

  // The puzzle read, its search's steps worked out, and a board window on a fresh platform,
  // searching, with the script given.
  PuzzleDisplay& open(const std::string& puzzle, std::vector<WindowEvent> script) {
    readPuzzleFile(grid, start, QUILLO_SOURCE_DIR "/" + puzzle);
    search = SearchSteps{};
    kit::Stack<coord> path;
    solved = solvePuzzle(search, grid, NUMERAL_SEQUENCE, start, path);
    display.reset();
    log = &kit::installHeadlessPlatform();
    log->script.assign(script.begin(), script.end());
    display = std::make_unique<PuzzleDisplay>();
    display->drawBoard(grid);
    display->setPhase(RunPhase::SEARCHING);
    return *display;
  }

  // Records where the board stands at each wait that holds, and what has been searched; once
  // the script is used up, Space lets the run go on.
  void watchHolds() {
    log->onWait = [this](bool timed) {
      if (timed)
        return;
      holds.push_back({display->shownStep(), counter ? counter->calls : 0});
      pausesAtHold.push_back(log->pauses.size());
      titles.push_back(log->titles.empty() ? "" : log->titles.back());
      if (log->script.empty())
        log->script.push_back(keyPress(Key::SPACE));
    };
  }

  bool runSearch() {
    counter = std::make_unique<CallCounter>(CallCounter{*display});
    kit::Stack<coord> path;
    return solvePuzzle(*counter, grid, NUMERAL_SEQUENCE, start, path);
  }

  // The title of the search at a step behind, paused.
  std::string searchTitleAt(long step) const {
    const SearchSteps::Step& s = search.steps[static_cast<std::size_t>(step - 1)];
    return "Quillo - searching - step " + std::to_string(step) + " of " +
           std::to_string(search.count()) + " so far - walk " + std::to_string(s.walk) + "/183, " +
           counted(s.entered, "cell entered", "cells entered") + ", " +
           counted(s.deadEnds, "dead end", "dead ends") + " - paused";
  }

  kit::Grid<char> grid;
  coord start;
  SearchSteps search;
  bool solved = false;
  kit::HeadlessLog* log = nullptr;
  std::unique_ptr<PuzzleDisplay> display;
  std::unique_ptr<CallCounter> counter;
  std::vector<std::pair<long, long>> holds;  // (step shown, calls made) at each hold
  std::vector<std::string> titles;           // the title at each hold
  std::vector<std::size_t> pausesAtHold;     // the pauses run out before each hold
};

TEST_F(TimelineKeysTest, PageUpAndPageDownLandExactlyOnTheDeadEndsHomeAndEndOnTheEnds) {
  for (const char* puzzle : {"puzzles/no-solution.txt", "puzzles/small.txt", "quillo-puzzle.txt"}) {
    SCOPED_TRACE(puzzle);
    holds.clear();
    open(puzzle, {});
    const long last = search.count();
    const std::vector<long> deadEnds = search.deadEndSteps();
    const long d = static_cast<long>(deadEnds.size());
    ASSERT_GT(d, 3);
    const std::vector<WindowEvent> toTheEnd =
        timedOut(last - 1) + std::vector<WindowEvent>{keyPress(Key::SPACE)};
    log->script.assign(toTheEnd.begin(), toTheEnd.end());
    for (long i = 0; i <= d; i++)
      log->script.push_back(keyPress(Key::PAGE_UP));
    for (long i = 0; i <= d; i++)
      log->script.push_back(keyPress(Key::PAGE_DOWN));
    log->script.push_back(keyPress(Key::HOME));
    log->script.push_back(keyPress(Key::END));
    watchHolds();
    EXPECT_EQ(runSearch(), solved);

    // Held on the last step; back over every dead end to the first step, when there is none
    // before; on again over every one to the last step, when there is none after.
    std::vector<long> expected{last};
    expected.insert(expected.end(), deadEnds.rbegin(), deadEnds.rend());
    expected.push_back(1);
    expected.insert(expected.end(), deadEnds.begin(), deadEnds.end());
    expected.push_back(last);
    expected.push_back(1);     // Home
    expected.push_back(last);  // End
    std::vector<long> shown;
    for (const auto& hold : holds)
      shown.push_back(hold.first);
    EXPECT_EQ(shown, expected);
    // None of it let the search on.
    for (const auto& hold : holds)
      EXPECT_EQ(hold.second, last);
  }
}

TEST_F(TimelineKeysTest, TheTitleNamesTheStepShownWithTheFiguresOfThatStep) {
  open("puzzles/small.txt", {});
  const long last = search.count();
  const std::vector<long> steps{1, 2, 3, 40, 200, last - 1, last};
  std::vector<WindowEvent> script =
      timedOut(last - 1) + std::vector<WindowEvent>{keyPress(Key::SPACE)};
  for (const long step : steps)
    script.push_back(stepChosen(step));
  script.push_back(keyPress(Key::PLUS));
  log->script.assign(script.begin(), script.end());
  watchHolds();
  ASSERT_TRUE(runSearch());

  ASSERT_EQ(titles.size(), steps.size() + 2);
  // Paused at the furthest step, before the board has been taken back: the title as ever.
  const SearchSteps::Step& end = search.steps.back();
  EXPECT_EQ(titles[0], "Quillo - searching - walk " + std::to_string(end.walk) + "/183, " +
                           counted(end.entered, "cell entered", "cells entered") + ", " +
                           counted(end.deadEnds, "dead end", "dead ends") + ", paused");
  for (std::size_t i = 0; i < steps.size(); i++)
    EXPECT_EQ(titles[i + 1], searchTitleAt(steps[i]));
  std::string fast = searchTitleAt(last);
  fast.insert(fast.size() - 9, ", 2x speed");
  EXPECT_EQ(titles.back(), fast);
}

TEST_F(TimelineKeysTest, RightAndLeftBehindTheFurthestStepMoveTheBoardWhileTheSearchWaits) {
  open("puzzles/small.txt",
       timedOut(9) + std::vector<WindowEvent>{keyPress(Key::SPACE)} +
           std::vector<WindowEvent>{keyPress(Key::LEFT), keyPress(Key::COMMA), keyPress(Key::LEFT),
                                    keyPress(Key::RIGHT), keyPress(Key::PERIOD),
                                    keyPress(Key::RIGHT), keyPress(Key::RIGHT)});
  watchHolds();
  ASSERT_TRUE(runSearch());
  const std::vector<std::pair<long, long>> expected{{10, 10}, {9, 10}, {8, 10},  {7, 10},
                                                    {8, 10},  {9, 10}, {10, 10}, {11, 11}};
  EXPECT_EQ(holds, expected);
}

TEST_F(TimelineKeysTest, EachKeyThatMovesTheBoardPausesARunningSearch) {
  struct Case {
    Key key;
    long shown;  // held on, when the key comes during step 6
  };
  const Case cases[] = {{Key::LEFT, 5},    {Key::COMMA, 5}, {Key::HOME, 1},  {Key::END, 6},
                        {Key::PAGE_UP, 1}, {Key::RIGHT, 7}, {Key::PERIOD, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    holds.clear();
    titles.clear();
    open("puzzles/small.txt", timedOut(5) + std::vector<WindowEvent>{keyPress(c.key)});
    watchHolds();
    ASSERT_TRUE(runSearch());
    ASSERT_FALSE(holds.empty());
    EXPECT_EQ(holds[0].first, c.shown);
    EXPECT_EQ(titles[0].substr(titles[0].size() - 6), "paused") << titles[0];
  }
  // A step chosen on the page's slider, likewise.
  holds.clear();
  open("puzzles/small.txt", timedOut(5) + std::vector<WindowEvent>{stepChosen(2)});
  watchHolds();
  ASSERT_TRUE(runSearch());
  ASSERT_FALSE(holds.empty());
  EXPECT_EQ(holds[0], (std::pair<long, long>{2, 6}));
}

TEST_F(TimelineKeysTest, PageDownAtTheFurthestStepRunsTheSearchOnToItsNextDeadEnd) {
  open("puzzles/small.txt", {});
  const std::vector<long> deadEnds = search.deadEndSteps();
  ASSERT_GT(deadEnds[0], 6);
  log->script.assign(
      {TIMED_OUT, TIMED_OUT, TIMED_OUT, TIMED_OUT, keyPress(Key::SPACE), keyPress(Key::PAGE_DOWN)});
  watchHolds();
  ASSERT_TRUE(runSearch());
  ASSERT_GE(holds.size(), 2u);
  EXPECT_EQ(holds[0], (std::pair<long, long>{5, 5}));
  // The calls between went at their pace, none held.
  EXPECT_EQ(holds[1], (std::pair<long, long>{deadEnds[0], deadEnds[0]}));
  EXPECT_EQ(pausesAtHold[1], static_cast<std::size_t>(deadEnds[0] - 1));

  // After the last dead end there is none to run on to: the run holds on the walk found.
  holds.clear();
  open("puzzles/small.txt", {});
  const long lastDeadEnd = search.deadEndSteps().back();
  const std::vector<WindowEvent> script =
      timedOut(lastDeadEnd) +
      std::vector<WindowEvent>{keyPress(Key::SPACE), keyPress(Key::PAGE_DOWN)};
  log->script.assign(script.begin(), script.end());
  watchHolds();
  ASSERT_TRUE(runSearch());
  display->setPhase(RunPhase::SOLVED);
  display->pauseOnSolution();
  ASSERT_EQ(holds.size(), 2u);
  EXPECT_EQ(holds[0].first, lastDeadEnd + 1);
  EXPECT_EQ(holds[1].first, search.count() + 1);
}

TEST_F(TimelineKeysTest, SpaceFromAStepBehindShowsEachStepAgainForItsPauseBeforeTheSearchGoesOn) {
  // The pictures of the run without keys, step by step.
  open("puzzles/small.txt", {});
  std::vector<std::uint64_t> plain;
  log->onWait = [&](bool) { plain.push_back(imageHash(*log->lastShown)); };
  ASSERT_TRUE(runSearch());
  ASSERT_EQ(plain.size(), static_cast<std::size_t>(search.count()));

  open("puzzles/small.txt",
       timedOut(9) + std::vector<WindowEvent>{keyPress(Key::SPACE), keyPress(Key::HOME),
                                              keyPress(Key::SPACE)});
  std::vector<std::uint64_t> shown;
  std::vector<long> callsAt;
  log->onWait = [&](bool timed) {
    if (timed) {
      shown.push_back(imageHash(*log->lastShown));
      callsAt.push_back(counter->calls);
    }
  };
  ASSERT_TRUE(runSearch());
  EXPECT_EQ(counter->calls, search.count());
  // Steps 1 to 10 as ever; then, held and taken home, what was left of step 10's pause on step
  // 1, and steps 2 to 10 again, each for its 20 ms, while the search waits; then on from 11.
  std::vector<long> steps;
  for (long s = 1; s <= 10; s++)
    steps.push_back(s);
  for (long s = 1; s <= search.count(); s++)
    steps.push_back(s);
  ASSERT_EQ(shown.size(), steps.size());
  for (std::size_t i = 0; i < steps.size(); i++) {
    EXPECT_EQ(shown[i], plain[static_cast<std::size_t>(steps[i] - 1)]) << "wait " << i;
    EXPECT_EQ(callsAt[i], std::max(steps[i], i < 10 ? 0L : 10L)) << "wait " << i;
  }
  // Every wait but the one the first Space came in ran out after 20 ms.
  EXPECT_EQ(log->pauses, std::vector<double>(steps.size() - 1, 20));
}

TEST_F(TimelineKeysTest, TakenBackOverThePlaybackEachStepGetsItsOwnPauseAgain) {
  open("puzzles/small.txt", {});
  const long searchSteps = search.count();
  // Held on the third playback step, taken back to the search's last step, resumed.
  log->script.assign(searchSteps + 1 + 2, TIMED_OUT);
  log->script.push_back(keyPress(Key::SPACE));
  log->script.push_back(stepChosen(searchSteps));
  log->script.push_back(keyPress(Key::SPACE));
  kit::Stack<coord> path;
  ASSERT_TRUE(solvePuzzle(*display, grid, NUMERAL_SEQUENCE, start, path));
  display->setPhase(RunPhase::SOLVED);
  display->pauseOnSolution();
  display->drawBoard(grid);
  display->setPhase(RunPhase::PLAYING_BACK);
  for (int i = 0; i < 4; i++)
    display->showSolutionStep(path.pop());
  EXPECT_EQ(display->stepsReached(), searchSteps + 2 + 4);
  EXPECT_EQ(display->shownStep(), searchSteps + 2 + 4);
  const std::vector<double> pauses(log->pauses.begin() + searchSteps, log->pauses.end());
  // The search's last step shows for what was left of the held pause; the walk found for its
  // second, the clean board for no time, and the playback's first three steps again.
  EXPECT_EQ(pauses, (std::vector<double>{1000, 100, 100, 100, 1000, 0, 100, 100, 100, 100}));
}

TEST_F(TimelineKeysTest, BeforeTheSearchTheKeysOfTheShowDoNothing) {
  readPuzzleFile(grid, start, QUILLO_SOURCE_DIR "/puzzles/small.txt");
  log = &kit::installHeadlessPlatform();
  display = std::make_unique<PuzzleDisplay>();
  display->drawBoard(grid);
  display->setPhase(RunPhase::WAITING_FOR_CLICK);
  const int presents = log->presents;
  log->script = {keyPress(Key::LEFT),
                 keyPress(Key::COMMA),
                 keyPress(Key::PAGE_UP),
                 keyPress(Key::PAGE_DOWN),
                 keyPress(Key::HOME),
                 keyPress(Key::END),
                 stepChosen(3),
                 keyPress(Key::RIGHT),
                 {WindowEvent::MOUSE_PRESSED, 5, 5},
                 {WindowEvent::MOUSE_RELEASED, 5, 5}};
  display->waitForClick();
  EXPECT_FALSE(display->isPaused());
  EXPECT_EQ(log->presents, presents + 1);
  EXPECT_EQ(log->titles, std::vector<std::string>{"Quillo - waiting for a click"});
  EXPECT_EQ(display->stepsReached(), 0);
}

TEST_F(TimelineKeysTest, AnotherBoardEndsTheShowItsKeysThenDoNothing) {
  open("puzzles/small.txt", timedOut(5));
  for (int i = 0; i < 5; i++)
    display->markOnPath(start);
  EXPECT_EQ(display->stepsReached(), 5);
  display->drawBoard(gridOf({"  I ", " II "}));
  EXPECT_EQ(display->stepsReached(), 0);
  EXPECT_EQ(display->timelineBytes(), 0u);
  log->script = {keyPress(Key::HOME), keyPress(Key::PAGE_UP), TIMED_OUT};
  display->markOnPath({0, 2});
  EXPECT_FALSE(display->isPaused());
  EXPECT_EQ(display->shownStep(), 0);
}

}  // namespace
