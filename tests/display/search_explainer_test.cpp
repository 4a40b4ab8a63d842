// The search's state at every step, as the inspector panel tells it: checked against a search
// written here that notes its own state at each step, over a table of puzzles, at every step
// reached forward and again reached going back; and the panel's text pinned on a small board.
#include "display/search_explainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/inspector_panel.h"
#include "display/puzzle_display.h"
#include "kit/color.h"
#include "kit/grid.h"
#include "kit/headless/headless_platform.h"
#include "kit/stack.h"
#include "reader/puzzle_file.h"
#include "search/path_search.h"
#include "support/search_puzzles.h"

namespace {

// Feeds the program's search into an explainer as the board window does, steps included, and
// keeps the explanation of each step as it is reached.
struct ExplainingDisplay {
  SearchExplainer explainer;
  std::vector<Explanation> forward;  // at each step, from step 1, taken as it was reached
  std::vector<std::string> forwardText;

  void noteCall(const coord& cell, int index, CallEvent event) {
    explainer.noteCall(cell, index, event);
  }
  void step(ShowStep kind) {
    explainer.endStep(kind);
    forward.push_back(explainer.at(explainer.reached()));
    forwardText.push_back(explanationText(explainer, forward.back()));
  }
  void markOnPath(const coord&) { step(ShowStep::ENTERED); }
  void markDeadEnd(const coord&) { step(ShowStep::DEAD_END); }
  void unmarkCell(const coord&) { step(ShowStep::UNMARKED); }
};

// The whole show of a puzzle: the search, and when it finds a walk the pause on it, the clean
// board and one step per cell played back.
void runShow(ExplainingDisplay& display, const kit::Grid<char>& grid, coord start,
             const std::string& text) {
  display.explainer.open(grid, start, text);
  kit::Stack<coord> path;
  if (solvePuzzle(display, grid, text, start, path)) {
    display.step(ShowStep::SOLVED);
    display.step(ShowStep::CLEAN_BOARD);
    while (!path.isEmpty()) {
      path.pop();
      display.step(ShowStep::PLAYBACK);
    }
  }
}

// A search written apart from the program's, which notes at each feedback call the chain of
// entered cells with the direction each is trying, the calls since the last step and the
// figures: what the explainer must give back for that step.
struct ReferenceStep {
  std::vector<std::pair<coord, int>> chain;  // cell, calls made
  std::vector<ExplainedCall> calls;
  long calls_ = 0, memoHits = 0, entered = 0, deadEnds = 0, deadCells = 0;
};

struct ReferenceSearch {
  const kit::Grid<char>& grid;
  const std::string& text;
  std::set<std::pair<coord, int>> dead;
  std::set<coord> deadCells;
  std::vector<std::pair<coord, int>> chain;
  std::vector<ExplainedCall> pending;
  ReferenceStep figures;
  std::vector<ReferenceStep> steps;

  void snapshot() {
    ReferenceStep step = figures;
    step.chain = chain;
    step.calls = std::move(pending);
    pending.clear();
    steps.push_back(std::move(step));
  }
  bool visit(coord cell, int index, int direction) {
    figures.calls_++;
    ExplainedCall call{cell, index, direction, CallEvent::END};
    if (index == static_cast<int>(text.size())) {
      pending.push_back(call);
      return true;
    }
    const bool inside =
        cell.row >= 0 && cell.row < grid.rowCount() && cell.col >= 0 && cell.col < grid.colCount();
    if (!inside) {
      call.event = CallEvent::OUTSIDE;
    } else if (grid[cell.row][cell.col] != text[static_cast<std::size_t>(index)]) {
      call.event = CallEvent::LETTER;
    } else if (dead.count({cell, index})) {
      call.event = CallEvent::MEMO;
      figures.memoHits++;
    } else {
      call.event = CallEvent::ENTER;
    }
    pending.push_back(call);
    if (call.event != CallEvent::ENTER)
      return false;
    figures.entered++;
    chain.push_back({cell, 0});
    snapshot();
    const coord moves[] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    for (int d = 0; d < 4; d++) {
      chain.back().second = d + 1;
      if (visit({cell.row + moves[d].row, cell.col + moves[d].col}, index + 1, d))
        return true;
    }
    chain.pop_back();
    dead.insert({cell, index});
    deadCells.insert(cell);
    figures.deadEnds++;
    figures.deadCells = static_cast<long>(deadCells.size());
    pending.push_back({cell, index, chain.empty() ? -1 : chain.back().second - 1, CallEvent::DEAD});
    snapshot();  // the dead end
    snapshot();  // the cell taken off the walk
    return false;
  }
};

void expectSame(const Explanation& got, const ReferenceStep& want, long step) {
  SCOPED_TRACE("step " + std::to_string(step));
  ASSERT_EQ(got.chain.size(), want.chain.size());
  for (std::size_t i = 0; i < want.chain.size(); i++) {
    EXPECT_EQ(got.chain[i].cell, want.chain[i].first) << "frame " << i;
    EXPECT_EQ(got.chain[i].calls, want.chain[i].second) << "frame " << i;
  }
  EXPECT_EQ(got.calls, want.calls);
  EXPECT_EQ(got.counts.calls, want.calls_);
  EXPECT_EQ(got.counts.memoHits, want.memoHits);
  EXPECT_EQ(got.counts.entered, want.entered);
  EXPECT_EQ(got.counts.deadEnds, want.deadEnds);
  EXPECT_EQ(got.counts.deadCells, want.deadCells);
}

TEST(SearchExplainer, EveryStepForwardAndBackMatchesASearchWrittenApart) {
  for (const NamedPuzzle& puzzle : SEARCH_PUZZLES) {
    SCOPED_TRACE(puzzle.name);
    kit::Grid<char> grid;
    coord start;
    readPuzzleFile(grid, start, puzzle.path);
    ExplainingDisplay display;
    runShow(display, grid, start, NUMERAL_SEQUENCE);
    ASSERT_TRUE(display.explainer.isOpen());

    ReferenceSearch reference{grid, NUMERAL_SEQUENCE, {}, {}, {}, {}, {}, {}};
    const bool solved = reference.visit(start, 0, -1);
    const long searchSteps = static_cast<long>(reference.steps.size());
    const long played = solved ? static_cast<long>(NUMERAL_SEQUENCE.size()) : 0;
    ASSERT_EQ(display.explainer.reached(), searchSteps + (solved ? 2 + played : 0));

    for (long s = 1; s <= searchSteps; s++)
      expectSame(display.forward[static_cast<std::size_t>(s - 1)],
                 reference.steps[static_cast<std::size_t>(s - 1)], s);
    // Going back, one step at a time from the end and at random.
    std::vector<long> order;
    for (long s = display.explainer.reached(); s >= 1; s--)
      order.push_back(s);
    std::mt19937 random(7);
    for (int i = 0; i < 300; i++)
      order.push_back(1 + static_cast<long>(
                              random() % static_cast<std::uint32_t>(display.explainer.reached())));
    for (long s : order) {
      const Explanation back = display.explainer.at(s);
      ASSERT_EQ(explanationText(display.explainer, back),
                display.forwardText[static_cast<std::size_t>(s - 1)])
          << "step " << s;
      if (s <= searchSteps)
        expectSame(back, reference.steps[static_cast<std::size_t>(s - 1)], s);
    }
    if (solved) {
      // The playback spells the text numeral by numeral, over the walk found: its 14th step
      // plays position 13, the V of V.
      const Explanation last = display.explainer.at(display.explainer.reached());
      EXPECT_EQ(last.counts.played, played);
      EXPECT_EQ(last.chain.size(), NUMERAL_SEQUENCE.size());
      const std::vector<std::string> lines =
          explanationLines(display.explainer, display.explainer.at(searchSteps + 2 + 14));
      EXPECT_EQ(lines[1].rfind("Playing back V: ", 0), 0u) << lines[1];
    }
    // A refusal by the memo is told with the pair refused.
    for (long s = 1; s <= searchSteps; s++) {
      const ReferenceStep& want = reference.steps[static_cast<std::size_t>(s - 1)];
      const auto memo = std::find_if(want.calls.begin(), want.calls.end(), [](const auto& call) {
        return call.event == CallEvent::MEMO;
      });
      if (memo == want.calls.end())
        continue;
      const std::string happened = explanationLines(display.explainer, display.explainer.at(s))[1];
      const char* const names[] = {"north", "east", "south", "west"};
      EXPECT_NE(happened.find(std::string(names[memo->direction]) + " (" +
                              std::to_string(memo->cell.row) + ", " +
                              std::to_string(memo->cell.col) + "): dead at position " +
                              std::to_string(memo->index) + ", refused by the memo"),
                std::string::npos)
          << happened;
      break;
    }
  }
}

// A board of 3 rows and 2 columns spelling " IV": the I east of the start is a dead end, the
// one south of it leads to the V.
//   " I"
//   "IX"
//   "VX"
struct SmallShow : ::testing::Test {
  ExplainingDisplay display;
  void SetUp() override {
    kit::Grid<char> grid;
    grid.resize(3, 2);
    const char* rows[] = {" I", "IX", "VX"};
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 2; c++)
        grid[r][c] = rows[r][c];
    runShow(display, grid, {0, 0}, " IV");
  }
  std::vector<std::string> at(long step) {
    return explanationLines(display.explainer, display.explainer.at(step));
  }
};

TEST_F(SmallShow, PanelTextAtEachKindOfStep) {
  ASSERT_EQ(display.explainer.reached(), 11);
  const std::vector<std::pair<long, std::vector<std::string>>> cases = {
      {0,
       {"Step 0, before the search", "The search has not begun.",
        "Text: 0 of 3 spelled; sought next: position 0, a blank.", "Call chain: depth 0",
        "Memo: 0 pairs held, 0 calls refused, 0 cells hold a dead pair",
        "Counts: 0 calls, 0 cells entered, 0 dead ends"}},
      {2,
       {"Step 2, searching",
        "Tried north (-1, 0): off the board. Entered east (0, 1), I at position 1.",
        "Text: 2 of 3 spelled; sought next: position 2, V.", "Call chain: depth 2",
        "  1 (0, 1) I, next north", "  0 (0, 0) a blank, trying east",
        "Memo: 0 pairs held, 0 calls refused, 0 cells hold a dead pair",
        "Counts: 3 calls, 2 cells entered, 0 dead ends"}},
      {3,
       {"Step 3, searching",
        "Tried north (-1, 1): off the board; east (0, 2): off the board; south (1, 1): X, not "
        "V; west (0, 0): a blank, not V. (0, 1) at position 1 is a dead end: all four "
        "directions failed. The memo now holds it too (1 pair).",
        "Text: 1 of 3 spelled; position 1, I, failed.", "Call chain: depth 1",
        "  0 (0, 0) a blank, trying east",
        "Memo: 1 pair held, 0 calls refused, 1 cell holds a dead pair",
        "Counts: 7 calls, 2 cells entered, 1 dead end"}},
      {4,
       {"Step 4, searching", "(0, 1) is taken off the walk; back at (0, 0) at position 0.",
        "Text: 1 of 3 spelled; sought next: position 1, I.", "Call chain: depth 1",
        "  0 (0, 0) a blank, trying east",
        "Memo: 1 pair held, 0 calls refused, 1 cell holds a dead pair",
        "Counts: 7 calls, 2 cells entered, 1 dead end"}},
      {6,
       {"Step 6, searching",
        "Tried north (0, 0): a blank, not V; east (1, 1): X, not V. Entered south (2, 0), V at "
        "position 2.",
        "Text: 3 of 3 spelled.", "Call chain: depth 3", "  2 (2, 0) V, next north",
        "  1 (1, 0) I, trying south", "  0 (0, 0) a blank, trying south",
        "Memo: 1 pair held, 0 calls refused, 1 cell holds a dead pair",
        "Counts: 11 calls, 4 cells entered, 1 dead end"}},
      {7,
       {"Step 7, solved", "The walk spells the whole text, 3 characters: a solution.",
        "Text: 3 of 3 spelled.", "Call chain: depth 3", "  2 (2, 0) V, trying north",
        "  1 (1, 0) I, trying south", "  0 (0, 0) a blank, trying south",
        "Memo: 1 pair held, 0 calls refused, 1 cell holds a dead pair",
        "Counts: 12 calls, 4 cells entered, 1 dead end"}},
      {9,
       {"Step 9, playing back", "Playing back the blank before IV: (0, 0), a blank at position 0.",
        "Text: 1 of 3 played back; now position 0, a blank.", "Call chain: depth 3",
        "  2 (2, 0) V, trying north", "  1 (1, 0) I, trying south",
        "  0 (0, 0) a blank, trying south",
        "Memo: 1 pair held, 0 calls refused, 1 cell holds a dead pair",
        "Counts: 12 calls, 4 cells entered, 1 dead end"}},
      {11,
       {"Step 11, playing back", "Playing back IV: (2, 0), V at position 2.",
        "Text: 3 of 3 played back; now position 2, V.", "Call chain: depth 3",
        "  2 (2, 0) V, trying north", "  1 (1, 0) I, trying south",
        "  0 (0, 0) a blank, trying south",
        "Memo: 1 pair held, 0 calls refused, 1 cell holds a dead pair",
        "Counts: 12 calls, 4 cells entered, 1 dead end"}},
  };
  for (const auto& [step, lines] : cases) {
    EXPECT_EQ(at(step), lines) << "step " << step;
    if (step > 0) {
      EXPECT_EQ(display.forwardText[static_cast<std::size_t>(step - 1)],
                explanationText(display.explainer, display.explainer.at(step)));
    }
  }
}

TEST_F(SmallShow, TextMarksFollowTheWalkAndTheFailedPosition) {
  struct Case {
    long step;
    int spelled, marked;
    bool failed;
  };
  for (const Case& c : {Case{1, 1, 1, false}, Case{3, 1, 1, true}, Case{4, 1, 1, false},
                        Case{6, 3, -1, false}, Case{9, 1, 0, false}, Case{11, 3, 2, false}}) {
    const TextMarks marks = textMarks(display.explainer, display.explainer.at(c.step));
    EXPECT_EQ(marks.spelled, c.spelled) << "step " << c.step;
    EXPECT_EQ(marks.marked, c.marked) << "step " << c.step;
    EXPECT_EQ(marks.failed, c.failed) << "step " << c.step;
  }
}

TEST_F(SmallShow, DeadCountsAreThoseOfTheStepShown) {
  EXPECT_EQ(display.explainer.deadCountsAt(2), std::vector<std::uint8_t>(6, 0));
  const std::vector<std::uint8_t> afterDeadEnd = {0, 1, 0, 0, 0, 0};
  EXPECT_EQ(display.explainer.deadCountsAt(3), afterDeadEnd);
  EXPECT_EQ(display.explainer.deadCountsAt(11), afterDeadEnd);
}

// The panel drawn beside a board-sized area in a window of its own: what it paints, and that it
// paints nothing outside itself.
struct PanelPicture {
  int panelPixels = 0;  // of each colour asked about, inside the panel
  bool outsideTouched = false;
};

PanelPicture drawPanel(const SearchExplainer& explainer, long step, double zoom, bool legend,
                       const std::string& color) {
  kit::installHeadlessPlatform();
  kit::WindowOptions options;
  options.zoom = zoom;
  kit::GraphicsWindow window(WINDOW_SIZE + PANEL_WIDTH, WINDOW_SIZE, options);
  // The board's area is filled with a colour the panel never uses, to see that it stays.
  window.setColor("#123456");
  window.fillRectangle(0, 0, WINDOW_SIZE, WINDOW_SIZE);
  drawInspectorPanel(window, WINDOW_SIZE, WINDOW_SIZE, {&explainer, explainer.at(step), legend});
  const kit::Image& image = window.image();
  const kit::Rgb want = kit::parseColor(color);
  const int boardRight = static_cast<int>(std::lround(WINDOW_SIZE * zoom));
  PanelPicture picture;
  for (int y = 0; y < image.height(); y++) {
    for (int x = 0; x < image.width(); x++) {
      if (x < boardRight)
        picture.outsideTouched |= image.pixel(x, y) != kit::Rgb{0x12, 0x34, 0x56};
      else
        picture.panelPixels += image.pixel(x, y) == want;
    }
  }
  kit::installPlatform(nullptr);
  return picture;
}

TEST_F(SmallShow, PanelMarksTheTextInTheBoardsColoursAndStaysInItsPlace) {
  struct Case {
    long step;
    bool legend;
    const std::string& color;
    bool shown;
  };
  const Case cases[] = {
      {2, false, PATH_COLOR, true},       // the walk's part of the text
      {2, false, PATH_HEAD_COLOR, true},  // the position sought next
      {2, false, DEAD_END_COLOR, false},  // nothing has failed
      {3, false, DEAD_END_COLOR, true},   // the position that failed
      {10, false, PLAYBACK_HEAD_COLOR, true},
      {10, false, PLAYBACK_TRAIL_COLOR, true},
      {10, false, PATH_COLOR, false},
      {3, false, MEMO_SHADES[0], false},  // the legend only with the shading
      {3, true, MEMO_SHADES[0], true},
      {3, true, MEMO_SHADES[2], true},
  };
  for (double zoom : {1.0, 2.0}) {
    for (const Case& c : cases) {
      const PanelPicture picture = drawPanel(display.explainer, c.step, zoom, c.legend, c.color);
      EXPECT_FALSE(picture.outsideTouched) << "step " << c.step << " zoom " << zoom;
      EXPECT_EQ(picture.panelPixels > 0, c.shown)
          << "step " << c.step << " zoom " << zoom << " " << c.color;
    }
  }
}

// The page's test holds its panel's words against this file, the desktop's text at a few steps
// of one puzzle's show: blocks parted by a blank line, each beginning "Step N, ".
TEST(SearchExplainer, ThePagesExpectedWordsAreTheDesktopPanelsText) {
  const std::string fixtures = QUILLO_SOURCE_DIR "/tests/xvfb/fixtures/";
  kit::Grid<char> grid;
  coord start;
  readPuzzleFile(grid, start, fixtures + "solvable-7x5.txt");
  ExplainingDisplay display;
  runShow(display, grid, start, NUMERAL_SEQUENCE);
  std::ifstream file(fixtures + "solvable-7x5-explained.txt");
  ASSERT_TRUE(file) << "cannot read the expected words";
  std::vector<std::string> blocks(1);
  for (std::string line; std::getline(file, line);) {
    if (line.empty())
      blocks.emplace_back();
    else
      blocks.back() += line + "\n";
  }
  ASSERT_GE(blocks.size(), 2u);
  for (const std::string& block : blocks) {
    const long step = std::stol(block.substr(5));
    EXPECT_EQ(block, explanationText(display.explainer, display.explainer.at(step)));
  }
  // The user guide shows the panel at step 5 of the same show.
  std::ifstream guideFile(QUILLO_SOURCE_DIR "/docs/user-guide.md");
  const std::string guide((std::istreambuf_iterator<char>(guideFile)),
                          std::istreambuf_iterator<char>());
  const std::size_t from = guide.find("```\nStep 5, searching\n");
  ASSERT_NE(from, std::string::npos);
  const std::size_t to = guide.find("```", from + 4);
  EXPECT_EQ(guide.substr(from + 4, to - from - 4),
            explanationText(display.explainer, display.explainer.at(5)));
}

TEST(SearchExplainer, ACallThatDoesNotFollowClosesIt) {
  kit::Grid<char> grid;
  grid.resize(2, 3);
  SearchExplainer explainer;
  explainer.open(grid, {0, 0}, " I");
  explainer.noteCall({0, 0}, 0, CallEvent::ENTER);
  explainer.endStep(ShowStep::ENTERED);
  ASSERT_TRUE(explainer.isOpen());
  // The first call from (0, 0) goes north, not east.
  explainer.noteCall({0, 1}, 1, CallEvent::LETTER);
  EXPECT_FALSE(explainer.isOpen());
  EXPECT_EQ(explainer.reached(), 0);
}

}  // namespace
