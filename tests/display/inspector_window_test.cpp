// The inspector panel in the board window, on the headless platform: the window grows and
// shrinks with it, the board's region keeps its pixels whether it is open or not (opened with
// 'i' at any moment, at zoom 1 and 2), its text at every step is the explainer's for the step
// shown, forward and after going back, and the memo's shading ('m') marks exactly the cells
// holding a dead pair at the step shown and leaves no trace once off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/inspector_panel.h"
#include "display/puzzle_display.h"
#include "kit/color.h"
#include "kit/headless/headless_platform.h"
#include "kit/stack.h"
#include "reader/puzzle_file.h"
#include "search/path_search.h"
#include "support/search_puzzles.h"
#include "support/window_events.h"

namespace {

// The board's region of an image: its first WINDOW_SIZE units across, hashed row by row.
std::uint64_t boardHash(const kit::Image& image, double zoom) {
  const auto width = static_cast<std::size_t>(std::lround(WINDOW_SIZE * zoom));
  std::uint64_t hash = 0;
  for (int y = 0; y < image.height(); y++) {
    const auto* row = reinterpret_cast<const char*>(image.data() +
                                                    static_cast<std::ptrdiff_t>(y) * image.width());
    hash = hash * 1099511628211ull ^ std::hash<std::string_view>{}({row, width * 4});
  }
  return hash;
}

// What a whole show looked like, wait by wait.
struct Seen {
  std::vector<std::uint64_t> boards;  // the board's region at each timed wait
  std::vector<int> widths;            // the image's width then
  std::vector<std::string> texts;     // the panel's text then
  long steps = 0;
};

class InspectorWindowTest : public ::testing::Test {
 protected:
  InspectorWindowTest() : log(&kit::installHeadlessPlatform()) {}
  ~InspectorWindowTest() override {
    display.reset();
    kit::installPlatform(nullptr);
  }

  // Runs the show of puzzle as the main routine does, with pauses of no length; before each
  // timed wait, atWait may act (press keys, say) with the wait's number.
  Seen run(const NamedPuzzle& puzzle, double zoom, bool panel,
           const std::function<void(std::size_t)>& atWait = {}) {
    readPuzzleFile(grid, start, puzzle.path);
    kit::WindowOptions options;
    options.zoom = zoom;
    options.pauseScale = 0;
    display = std::make_unique<PuzzleDisplay>(options);
    Seen seen;
    // A wait that handles a key waits on afterwards: it is still the same pause.
    std::size_t pausesSeen = static_cast<std::size_t>(-1);
    log->onWait = [&](bool timed) {
      if (!timed || log->pauses.size() == pausesSeen)
        return;
      pausesSeen = log->pauses.size();
      seen.boards.push_back(boardHash(*log->lastShown, zoom));
      seen.widths.push_back(log->lastShown->width());
      seen.texts.push_back(display->explanationText());
      if (atWait)
        atWait(seen.boards.size());
    };
    display->drawBoard(grid);
    if (panel)
      display->togglePanel();
    display->setPhase(RunPhase::SEARCHING);
    kit::Stack<coord> path;
    if (solvePuzzle(*display, grid, NUMERAL_SEQUENCE, start, path)) {
      display->setPhase(RunPhase::SOLVED);
      display->pauseOnSolution();
      display->drawBoard(grid);
      display->setPhase(RunPhase::PLAYING_BACK);
      while (!path.isEmpty())
        display->showSolutionStep(path.pop());
    } else {
      display->setPhase(RunPhase::NO_SOLUTION);
    }
    log->onWait = nullptr;
    seen.steps = display->stepsReached();
    return seen;
  }

  // The board's region now, once the window has shown what was drawn.
  std::uint64_t boardNow(double zoom) {
    display->setPaused(false);
    log->script = {TIMED_OUT};
    display->pause(0);
    return boardHash(*log->lastShown, zoom);
  }

  kit::HeadlessLog* log;
  kit::Grid<char> grid;
  coord start;
  std::unique_ptr<PuzzleDisplay> display;
};

TEST_F(InspectorWindowTest, TheBoardKeepsItsPixelsWithThePanelOpenClosedOrToggledAtAnyMoment) {
  for (const NamedPuzzle& puzzle : SEARCH_PUZZLES) {
    for (double zoom : {1.0, 2.0}) {
      SCOPED_TRACE(std::string(puzzle.name) + " at zoom " + std::to_string(zoom));
      const int narrow = static_cast<int>(std::lround(WINDOW_SIZE * zoom));
      const int wide = static_cast<int>(std::lround((WINDOW_SIZE + PANEL_WIDTH) * zoom));
      const Seen closed = run(puzzle, zoom, false);
      // 'i' pressed every 37th wait, opening and closing the panel as the show goes.
      const Seen toggled = run(puzzle, zoom, false, [&](std::size_t wait) {
        if (wait % 37 == 0)
          log->script.push_back(keyPress(kit::Key::I));
      });
      const Seen open = run(puzzle, zoom, true);
      ASSERT_EQ(open.boards.size(), closed.boards.size());
      ASSERT_EQ(toggled.boards.size(), closed.boards.size());
      for (std::size_t i = 0; i < closed.boards.size(); i++) {
        ASSERT_EQ(open.boards[i], closed.boards[i]) << "wait " << i;
        ASSERT_EQ(toggled.boards[i], closed.boards[i]) << "wait " << i;
        ASSERT_EQ(closed.widths[i], narrow);
        ASSERT_EQ(open.widths[i], wide);
        ASSERT_EQ(toggled.widths[i], i / 37 % 2 == 0 ? narrow : wide) << "wait " << i;
        EXPECT_EQ(closed.texts[i], open.texts[i]);
      }
      // Going back, the board with the panel open is the board without it.
      const long steps = open.steps;
      ASSERT_GT(steps, 3);
      std::vector<std::uint64_t> back;
      for (long step : {steps / 3, 1L, steps - 1, steps / 2}) {
        display->goToStep(step);
        back.push_back(boardNow(zoom));
      }
      run(puzzle, zoom, false);
      std::size_t at = 0;
      for (long step : {steps / 3, 1L, steps - 1, steps / 2}) {
        display->goToStep(step);
        EXPECT_EQ(boardNow(zoom), back[at++]) << "step " << step;
      }
    }
  }
}

TEST_F(InspectorWindowTest, ThePanelTellsTheStepShownForwardAndAfterGoingBack) {
  for (const NamedPuzzle& puzzle : SEARCH_PUZZLES) {
    SCOPED_TRACE(puzzle.name);
    const Seen seen = run(puzzle, 1, true);
    // The search's waits are one a step, and the text at each is the explainer's at the step.
    const long searchSteps = display->showState().searchCounts.feedbackCalls();
    ASSERT_GE(static_cast<long>(seen.texts.size()), searchSteps);
    for (long s = 1; s <= searchSteps; s++) {
      const std::string& text = seen.texts[static_cast<std::size_t>(s - 1)];
      ASSERT_EQ(text.rfind("Step " + std::to_string(s) + ", ", 0), 0u) << text;
      ASSERT_EQ(text, explanationText(display->explainer(), display->explainer().at(s)));
    }
    for (long step : {searchSteps / 2, 1L, searchSteps, seen.steps, searchSteps / 3}) {
      display->goToStep(step);
      EXPECT_EQ(display->explanationText(),
                explanationText(display->explainer(), display->explainer().at(step)));
      if (step <= searchSteps) {
        EXPECT_EQ(display->explanationText(), seen.texts[static_cast<std::size_t>(step - 1)]);
      }
    }
    // Closed and opened again, the panel still tells the step shown.
    display->togglePanel();
    EXPECT_EQ(display->image().width(), static_cast<int>(WINDOW_SIZE));
    display->togglePanel();
    EXPECT_EQ(display->image().width(), static_cast<int>(WINDOW_SIZE + PANEL_WIDTH));
  }
}

// The cells whose ring (between the cell's box and its inner box) shows a memo shade.
int shadedCells(const kit::Image& image, const kit::Grid<char>& grid) {
  const double cellSize = (WINDOW_SIZE - 2 * BOARD_MARGIN) / grid.colCount();
  const double yOffset = (WINDOW_SIZE - grid.rowCount() * cellSize) / 2;
  int shaded = 0;
  for (int r = 0; r < grid.rowCount(); r++) {
    for (int c = 0; c < grid.colCount(); c++) {
      const int x = static_cast<int>(BOARD_MARGIN + c * cellSize + 5);
      const int y = static_cast<int>(yOffset + r * cellSize + 5);
      if (y < 0 || y >= image.height())
        continue;
      const kit::Rgb pixel = image.pixel(x, y);
      for (const std::string& shade : MEMO_SHADES)
        shaded += pixel == kit::parseColor(shade);
    }
  }
  return shaded;
}

int cellsHoldingDeadPairs(const SearchExplainer& explainer, long step) {
  int cells = 0;
  for (std::uint8_t count : explainer.deadCountsAt(step))
    cells += count > 0;
  return cells;
}

TEST_F(InspectorWindowTest, MemoShadingMarksTheCellsHoldingDeadPairsAndLeavesNoTrace) {
  const NamedPuzzle& puzzle = SEARCH_PUZZLES[1];  // unsolvable: the memo fills up
  const Seen plain = run(puzzle, 1, false);
  // Shading on for the first half of the show, off for the rest.
  const std::size_t half = plain.boards.size() / 2;
  std::vector<int> shadedAt;
  const Seen shaded = run(puzzle, 1, false, [&](std::size_t wait) {
    if (wait == 1 || wait == half)
      log->script.push_back(keyPress(kit::Key::M));
    if (wait > 1 && wait < half)
      shadedAt.push_back(shadedCells(*log->lastShown, grid));
  });
  ASSERT_EQ(shaded.boards.size(), plain.boards.size());
  bool someShaded = false;
  for (std::size_t i = 0; i < shadedAt.size(); i++) {
    // The wait numbered i + 2 shows step i + 2, whose memo the shading is of.
    const long step = static_cast<long>(i) + 2;
    ASSERT_EQ(shadedAt[i], cellsHoldingDeadPairs(display->explainer(), step)) << "step " << step;
    someShaded |= shadedAt[i] > 0;
  }
  EXPECT_TRUE(someShaded);
  // Off again, the board is exactly the plain show's.
  for (std::size_t i = half + 1; i < plain.boards.size(); i++)
    ASSERT_EQ(shaded.boards[i], plain.boards[i]) << "wait " << i;
  // Going back with the shading on, it is of the step shown.
  display->toggleMemoShading();
  for (long step : {shaded.steps / 2, 3L, shaded.steps, shaded.steps / 4}) {
    display->goToStep(step);
    boardNow(1);
    EXPECT_EQ(shadedCells(*log->lastShown, grid), cellsHoldingDeadPairs(display->explainer(), step))
        << "step " << step;
  }
}

}  // namespace
