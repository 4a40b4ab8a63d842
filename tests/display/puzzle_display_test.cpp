// The board window drawn on the headless platform: layout, font and cell colours are read
// back from the off-screen image.
#include "display/puzzle_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/color.h"
#include "kit/error.h"
#include "kit/headless/headless_platform.h"
#include "kit/stack.h"
#include "kit/system_font.h"
#include "reader/puzzle_file.h"
#include "search/path_search.h"
#include "support/board_layout.h"
#include "support/expect_error.h"
#include "support/grids.h"
#include "support/images.h"

namespace {

kit::Grid<char> filledGrid(int cols, int rows, char ch) {
  return gridOf(std::vector<std::string>(rows, std::string(cols, ch)));
}

const kit::Rgb WHITE{255, 255, 255};
const kit::Rgb GRAY{153, 153, 153};

int differingPixels(const kit::Image& a, const kit::Image& b) {
  EXPECT_EQ(a.width(), b.width());
  EXPECT_EQ(a.height(), b.height());
  int count = 0;
  for (int i = 0; i < std::min(a.width() * a.height(), b.width() * b.height()); i++)
    count += a.data()[i] != b.data()[i];
  return count;
}

class PuzzleDisplayTest : public ::testing::Test {
 protected:
  // Installed before any member window of a derived fixture is opened.
  PuzzleDisplayTest() : log(&kit::installHeadlessPlatform()) {}
  ~PuzzleDisplayTest() override { kit::installPlatform(nullptr); }

  // The colour of a cell's inner box, read at a corner that the character never reaches.
  kit::Rgb innerColor(const PuzzleDisplay& display, const BoardLayout& layout, coord cell) const {
    const BoardLayout::Point corner = layout.innerCorner(cell.row, cell.col);
    return display.image().pixel(corner.x, corner.y);
  }

  kit::HeadlessLog* log;
};

TEST_F(PuzzleDisplayTest, LaysOutBoardsOfEverySize) {
  struct Case {
    int cols, rows;
    double cellSize, yOffset;
    int fontSize;
  };
  const Case cases[] = {
      {7, 7, 468.0 / 7, 18, 46}, {10, 10, 46.8, 18, 32},       {10, 5, 46.8, 135, 32},
      {13, 14, 36, 0, 25},       {10, 12, 46.8, -28.8, 32},    {1, 1, 468, 18, 327},
      {1, 3, 468, -450, 327},    {29, 29, 468.0 / 29, 18, 11}, {30, 30, 15.6, 18, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + " columns, " + std::to_string(c.rows) + " rows");
    const BoardLayout layout(c.cols, c.rows);
    ASSERT_DOUBLE_EQ(layout.cellSize, c.cellSize);
    ASSERT_NEAR(layout.yOffset, c.yOffset, 1e-9);
    ASSERT_DOUBLE_EQ(layout.xOffset, 18);

    PuzzleDisplay display;
    display.drawBoard(filledGrid(c.cols, c.rows, 'X'));
    const kit::Image& image = display.image();

    // The font is bold Courier at 0.7 of a cell, truncated: same metrics as that face.
    const auto face = kit::openSystemFont({"Courier", true, false, c.fontSize});
    EXPECT_EQ(display.fontAscent(), face->ascent());
    EXPECT_EQ(display.textWidth("X"), face->textWidth("X"));

    // Each visible cell box has its gray border exactly on the nearest pixels, with the
    // white background just outside it and white fill just inside it.
    for (const coord cell : {coord{0, 0}, coord{c.rows - 1, c.cols - 1}, coord{c.rows / 2, 0}}) {
      const double side = layout.cellSize - 4;
      const int left = nearest(layout.left(cell.col) + 2);
      const int right = nearest(layout.left(cell.col) + 2 + side) - 1;
      const int top = nearest(layout.top(cell.row) + 2);
      const int bottom = nearest(layout.top(cell.row) + 2 + side) - 1;
      const int midY = (std::max(top, 0) + std::min(bottom, 503)) / 2;
      if (right - left < 2 || midY < 0 || midY > 503)
        continue;
      EXPECT_EQ(image.pixel(left, midY), GRAY) << cell;
      EXPECT_EQ(image.pixel(right, midY), GRAY) << cell;
      EXPECT_EQ(image.pixel(left + 1, midY), WHITE) << cell;
      if (left > 0) {
        EXPECT_EQ(image.pixel(left - 1, midY), WHITE) << cell;
      }
      if (right < 503) {
        EXPECT_EQ(image.pixel(right + 1, midY), WHITE) << cell;
      }
      const int midX = (left + right) / 2;
      if (top >= 0) {
        EXPECT_EQ(image.pixel(midX, top), GRAY) << cell;
      }
      if (bottom <= 503) {
        EXPECT_EQ(image.pixel(midX, bottom), GRAY) << cell;
      }
    }
  }
}

// The ink of a drawn character, as the box around its non-white pixels within a cell.
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Ink inkIn(const kit::Image& image, int x0, int y0, int x1, int y1) {
  Ink ink;
  for (int y = y0 + 1; y < y1; y++) {
    for (int x = x0 + 1; x < x1; x++) {
      const kit::Rgb p = image.pixel(x, y);
      if (p.red < 128 && p.green < 128 && p.blue < 128) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
    }
  }
  return ink;
}

TEST_F(PuzzleDisplayTest, CentresEachCharacterInItsCell) {
  PuzzleDisplay display;
  display.drawBoard(gridOf({"IVX ", "LIVX"}));  // 4 columns, 2 rows
  const BoardLayout layout(4, 2);
  const double side = layout.cellSize - 4;
  const auto face = kit::openSystemFont({"Courier", true, false, 81});
  for (const coord cell : {coord{0, 0}, coord{0, 2}, coord{1, 0}, coord{1, 3}}) {
    SCOPED_TRACE(::testing::Message() << cell);
    const double cx = layout.left(cell.col) + 2 + side / 2;
    const double cy = layout.top(cell.row) + 2 + side / 2;
    const Ink ink =
        inkIn(display.image(), nearest(layout.left(cell.col) + 2),
              nearest(layout.top(cell.row) + 2), nearest(layout.left(cell.col) + 2 + side) - 1,
              nearest(layout.top(cell.row) + 2 + side) - 1);
    ASSERT_GE(ink.right, 0) << "no ink";
    // Horizontally the glyph's advance is centred; these letters are symmetric in it.
    EXPECT_NEAR((ink.left + ink.right + 1) / 2.0, cx, 2.0);
    // The baseline lies half an ascent below the centre; capitals sit on it.
    EXPECT_NEAR(ink.bottom + 1, nearest(cy + face->ascent() / 2.0), 1.0);
  }
  // The blank cell shows an empty white box.
  const Ink blank =
      inkIn(display.image(), nearest(layout.left(3) + 2), nearest(layout.top(0) + 2),
            nearest(layout.left(3) + 2 + side) - 1, nearest(layout.top(0) + 2 + side) - 1);
  EXPECT_LT(blank.right, 0);
}

TEST_F(PuzzleDisplayTest, RedrawingTheSameGridGivesTheSamePictureAndForgetsMarks) {
  const kit::Grid<char> grid = gridOf({" IIV", "XI L", "VXI "});
  PuzzleDisplay display;
  display.drawBoard(grid);
  const kit::Image first = display.image();
  display.markOnPath({0, 0});
  display.markOnPath({0, 1});
  display.drawCell({2, 3}, "#ff4444");
  display.drawBoard(grid);
  EXPECT_TRUE(display.walk().isEmpty());
  EXPECT_TRUE(display.numeralTrail().isEmpty());
  const kit::Image& second = display.image();
  ASSERT_EQ(second.width(), first.width());
  EXPECT_TRUE(samePixels(first, second));
}

TEST_F(PuzzleDisplayTest, DrawCellWithWhiteRestoresTheDrawnLook) {
  const kit::Grid<char> grid = gridOf({"IVXL", "X  I"});
  PuzzleDisplay display;
  display.drawBoard(grid);
  const kit::Image plain = display.image();
  for (const std::string& colour : {PATH_COLOR, PATH_HEAD_COLOR, DEAD_END_COLOR}) {
    display.drawCell({1, 0}, colour);
    display.drawCell({0, 3}, colour);
  }
  display.drawCell({1, 0}, "White");
  display.drawCell({0, 3}, "White");
  EXPECT_TRUE(samePixels(plain, display.image()));
}

TEST_F(PuzzleDisplayTest, RedrawingACellGivesExactlyItsFirstDrawingOnEveryBoardSize) {
  // From 13 columns on, the character reaches past the inner box into the ring around it;
  // at 160 it is wider than its cell's square and reaches into the neighbours'.
  const std::pair<int, int> sizes[] = {{7, 5}, {13, 14}, {20, 3}, {29, 17}, {160, 2}};
  const std::string colours[] = {PATH_HEAD_COLOR, PATH_COLOR, DEAD_END_COLOR, PLAYBACK_HEAD_COLOR,
                                 PLAYBACK_TRAIL_COLOR};
  const std::string letters = "IVXL IXV";
  for (const auto& [cols, rows] : sizes) {
    SCOPED_TRACE(std::to_string(cols) + " columns, " + std::to_string(rows) + " rows");
    kit::Grid<char> grid;
    grid.resize(rows, cols);
    for (int r = 0; r < rows; r++) {
      for (int c = 0; c < cols; c++)
        grid[r][c] = letters[static_cast<std::size_t>(r * 3 + c) % letters.size()];
    }
    PuzzleDisplay display;
    display.drawBoard(grid);
    const kit::Image plain = display.image();
    int failures = 0;
    for (int r = 0; r < rows && failures < 3; r++) {
      for (int c = 0; c < cols && failures < 3; c++) {
        const coord cell{r, c};
        const std::string& colour = colours[static_cast<std::size_t>(r + c) % 5];
        display.drawCell(cell, colour);
        const kit::Image once = display.image();
        display.drawCell(cell, colour);
        const int again = differingPixels(once, display.image());
        display.drawCell(cell, "White");
        const int restored = differingPixels(plain, display.image());
        EXPECT_EQ(again, 0) << "pixels changed by drawing " << cell << " in " << colour
                            << " a second time";
        EXPECT_EQ(restored, 0) << "pixels that differ from the drawn board after " << cell
                               << " was drawn in " << colour << ", then in white";
        failures += again != 0 || restored != 0;
        if (restored != 0)
          display.drawBoard(grid);  // one fault is reported once, not again at every cell
      }
    }
  }
}

TEST_F(PuzzleDisplayTest, DrawCellPaintsOnlyTheInnerBoxBehindTheCharacter) {
  PuzzleDisplay display;
  display.drawBoard(gridOf({"IVX", "X I"}));  // 3 columns, 2 rows
  const BoardLayout layout(3, 2);
  display.drawCell({1, 2}, "#2222aa");
  const kit::Image& image = display.image();
  const int innerLeft = nearest(layout.left(2) + 8);
  const int innerTop = nearest(layout.top(1) + 8);
  const int innerRight = nearest(layout.left(2) + 8 + layout.cellSize - 16) - 1;
  EXPECT_EQ(image.pixel(innerLeft, innerTop + 3), (kit::Rgb{0x22, 0x22, 0xaa}));
  EXPECT_EQ(image.pixel(innerRight, innerTop + 3), (kit::Rgb{0x22, 0x22, 0xaa}));
  // The ring between the inner box and the cell box keeps its white.
  EXPECT_EQ(image.pixel(innerLeft - 1, innerTop + 3), WHITE);
  EXPECT_EQ(image.pixel(innerRight + 1, innerTop + 3), WHITE);
  // The neighbouring cell is untouched.
  EXPECT_EQ(innerColor(display, layout, {1, 1}), WHITE);
}

TEST_F(PuzzleDisplayTest, CellsOutsideTheBoardRaiseTheGridError) {
  PuzzleDisplay display;
  for (const coord cell : {coord{0, 0}, coord{-1, 0}}) {
    try {
      display.drawCell(cell, "White");  // before any board: the copy is empty
      ADD_FAILURE() << "no error for " << cell;
    } catch (const kit::ErrorException& error) {
      EXPECT_EQ(error.message(), "Grid index values out of range");
    }
  }
  display.drawBoard(gridOf({"IV", "XL", "  "}));
  for (const coord cell : {coord{3, 0}, coord{0, 2}, coord{-1, 1}}) {
    try {
      display.drawCell(cell, "White");
      ADD_FAILURE() << "no error for " << cell;
    } catch (const kit::ErrorException& error) {
      EXPECT_EQ(error.message(), "Grid index values out of range");
    }
  }
}

TEST_F(PuzzleDisplayTest, AGridWithNoColumnsLeavesTheAreaErased) {
  PuzzleDisplay display;
  kit::Grid<char> empty;
  empty.resize(3, 0);
  display.drawBoard(empty);
  const kit::Image& image = display.image();
  for (int y = 0; y < 504; y += 7) {
    for (int x = 0; x < 504; x += 7)
      ASSERT_EQ(image.pixel(x, y), WHITE);
  }
}

// The search's feedback and the playback, read back as the colour of each cell's inner box.
class FeedbackTest : public PuzzleDisplayTest {
 protected:
  // 5 columns, 3 rows: the first five cells of a solution (blank, I, blank, I, I) and more.
  const kit::Grid<char> grid = gridOf({" I II", "XV XL", "  IVX"});
  const BoardLayout layout{5, 3};
  PuzzleDisplay display;

  void SetUp() override { display.drawBoard(grid); }

  // Every cell's inner colour, checked against the cells named; all others must be white.
  void expectColours(const std::vector<std::pair<coord, kit::Rgb>>& expected) {
    for (int r = 0; r < 3; r++) {
      for (int c = 0; c < 5; c++) {
        kit::Rgb want = WHITE;
        for (const auto& [cell, colour] : expected) {
          if (cell == coord{r, c})
            want = colour;
        }
        EXPECT_EQ(innerColor(display, layout, {r, c}), want) << coord{r, c};
      }
    }
  }

  static std::vector<coord> cellsOf(const kit::Vector<coord>& list) {
    return {list.begin(), list.end()};
  }
};

const kit::Rgb HEAD = kit::parseColor("#2222aa");
const kit::Rgb BODY = kit::parseColor("#ccccff");
const kit::Rgb DEAD = kit::parseColor("#ff4444");
const kit::Rgb PLAY = kit::parseColor("#44aa44");
const kit::Rgb TRAIL = kit::parseColor("#ccffcc");

TEST_F(FeedbackTest, ColourConstantsHaveTheirValues) {
  EXPECT_EQ(PATH_HEAD_COLOR, "#2222aa");
  EXPECT_EQ(PATH_COLOR, "#ccccff");
  EXPECT_EQ(DEAD_END_COLOR, "#ff4444");
  EXPECT_EQ(PLAYBACK_HEAD_COLOR, "#44aa44");
  EXPECT_EQ(PLAYBACK_TRAIL_COLOR, "#ccffcc");
}

TEST_F(FeedbackTest, MarkingTheWalkShowsItsHeadDarker) {
  const coord a{0, 0}, b{0, 1};
  display.markOnPath(a);
  expectColours({{a, HEAD}});
  EXPECT_EQ(cellsOf(display.walk()), (std::vector<coord>{a}));
  display.markOnPath(b);
  expectColours({{a, BODY}, {b, HEAD}});
  EXPECT_EQ(cellsOf(display.walk()), (std::vector<coord>{a, b}));
  // Each call ends with its pause, and the board is on screen before it.
  EXPECT_EQ(log->pauses, (std::vector<double>{20, 20}));
  ASSERT_NE(log->lastShown, nullptr);
  EXPECT_TRUE(samePixels(display.image(), *log->lastShown));
}

TEST_F(FeedbackTest, ARetreatFlashesRedThenLeavesTheWalkInBodyColour) {
  const coord a{0, 0}, b{0, 1};
  display.markOnPath(a);
  display.markOnPath(b);
  display.markDeadEnd(b);
  expectColours({{a, BODY}, {b, DEAD}});
  EXPECT_EQ(cellsOf(display.walk()), (std::vector<coord>{a, b}));
  display.unmarkCell(b);
  expectColours({{a, BODY}});
  EXPECT_EQ(cellsOf(display.walk()), (std::vector<coord>{a}));
  EXPECT_EQ(log->pauses, (std::vector<double>(4, 20)));
}

TEST_F(FeedbackTest, AWalkBackOntoTheCellItLeftKeepsBothOccurrences) {
  const coord a{0, 0}, b{0, 1};
  display.markOnPath(a);
  display.markOnPath(b);
  display.markOnPath(a);
  expectColours({{a, HEAD}, {b, BODY}});
  EXPECT_EQ(cellsOf(display.walk()), (std::vector<coord>{a, b, a}));
  display.markDeadEnd(a);
  expectColours({{a, DEAD}, {b, BODY}});
  display.unmarkCell(a);
  // a is still the walk's first cell, so it gets the body colour back.
  expectColours({{a, BODY}, {b, BODY}});
  EXPECT_EQ(cellsOf(display.walk()), (std::vector<coord>{a, b}));
}

TEST_F(FeedbackTest, ARetreatRepaintsEveryWalkCellThatDoesNotShowTheWalksColour) {
  // A retreat leaves cells that already show the walk's colour as they are; any other look
  // of a walk cell, however it came, is painted over.
  const coord a{0, 0}, b{0, 1}, c{1, 1}, d{1, 2};
  display.markOnPath(a);
  display.markOnPath(b);
  display.markOnPath(c);
  display.drawCell(a, PLAYBACK_TRAIL_COLOR);
  expectError([&] { display.drawCell(b, "Purplish"); }, "setColor: unknown colour \"Purplish\"");
  display.markOnPath(d);
  display.markDeadEnd(d);
  display.unmarkCell(d);
  expectColours({{a, BODY}, {b, BODY}, {c, BODY}});
  // And the picture is the one a walk of a, b, c drawn afresh gives.
  const kit::Image shown = display.image();
  display.drawBoard(grid);
  for (const coord cell : {a, b, c})
    display.drawCell(cell, PATH_COLOR);
  EXPECT_EQ(differingPixels(shown, display.image()), 0);
}

TEST_F(FeedbackTest, AStartCellThatFailsAtOnceLeavesThePlainBoard) {
  const kit::Image plain = display.image();
  display.markOnPath({2, 0});
  display.markDeadEnd({2, 0});
  display.unmarkCell({2, 0});
  EXPECT_TRUE(display.walk().isEmpty());
  EXPECT_TRUE(samePixels(plain, display.image()));
}

TEST_F(FeedbackTest, UnmarkingAnEmptyWalkPaintsTheCellThenRaises) {
  display.drawCell({1, 1}, PATH_COLOR);
  try {
    display.unmarkCell({1, 1});
    ADD_FAILURE() << "no error";
  } catch (const kit::ErrorException& error) {
    EXPECT_EQ(error.message(), "remove: index out of range");
  }
  expectColours({});
}

TEST_F(FeedbackTest, PlaybackKeepsTheNumeralsLettersUntilTheNextBlank) {
  const coord blank1{0, 0}, i1{0, 1}, blank2{0, 2}, i2{0, 3}, i3{0, 4};
  display.showSolutionStep(blank1);
  expectColours({});
  display.showSolutionStep(i1);
  expectColours({{i1, TRAIL}});
  EXPECT_EQ(cellsOf(display.numeralTrail()), (std::vector<coord>{i1}));
  display.showSolutionStep(blank2);
  expectColours({});
  EXPECT_TRUE(display.numeralTrail().isEmpty());
  display.showSolutionStep(i2);
  display.showSolutionStep(i3);
  expectColours({{i2, TRAIL}, {i3, TRAIL}});
  EXPECT_EQ(cellsOf(display.numeralTrail()), (std::vector<coord>{i2, i3}));
  EXPECT_EQ(log->pauses, (std::vector<double>(5, 100)));
}

TEST_F(FeedbackTest, PlaybackFlashesEachCellGreenDuringItsPause) {
  // The headless window keeps a copy of what was on screen at each pause's start.
  display.showSolutionStep({0, 0});
  ASSERT_NE(log->lastShown, nullptr);
  const kit::Image shown = *log->lastShown;
  const BoardLayout::Point first = layout.innerCorner(0, 0);
  EXPECT_EQ(shown.pixel(first.x, first.y), PLAY);
  display.showSolutionStep({0, 1});
  const BoardLayout::Point second = layout.innerCorner(0, 1);
  EXPECT_EQ(log->lastShown->pixel(second.x, second.y), PLAY);
}

TEST_F(FeedbackTest, ALetterUsedTwiceInOneNumeralIsClearedTwiceWithTheSamePicture) {
  const coord x{1, 0}, blankAbove{0, 0};
  display.showSolutionStep(blankAbove);
  display.showSolutionStep(x);
  display.showSolutionStep(x);
  EXPECT_EQ(cellsOf(display.numeralTrail()), (std::vector<coord>{x, x}));
  expectColours({{x, TRAIL}});
  display.showSolutionStep(blankAbove);
  expectColours({});
  EXPECT_TRUE(display.numeralTrail().isEmpty());
}

// Whole searches and playbacks on the board, as the program runs them.
class WholeRunTest : public PuzzleDisplayTest {
 protected:
  PuzzleDisplay display;

  void playBack(const kit::Grid<char>& grid, kit::Stack<coord>& path) {
    display.drawBoard(grid);
    while (!path.isEmpty())
      display.showSolutionStep(path.pop());
  }
};

TEST_F(WholeRunTest, AHandWorkedFailedSearchShowsEveryEntryAndDeadEnd) {
  // Blank then I, one row: the walk spells blank, I, blank, I by stepping back and forth,
  // then needs a second I next to the I and finds none. Worked by hand: four entries,
  // (0,0) at 0, (0,1) at 1, (0,0) at 2, (0,1) at 3, all four failing in reverse order.
  const kit::Grid<char> grid = gridOf({" I"});
  display.drawBoard(grid);
  const kit::Image plain = display.image();
  kit::Stack<coord> path;
  EXPECT_FALSE(solvePuzzle(display, grid, NUMERAL_SEQUENCE, coord{0, 0}, path));
  // One 20 ms pause per entry, two more per dead end.
  EXPECT_EQ(log->pauses, std::vector<double>(4 + 2 * 4, 20));
  EXPECT_TRUE(display.walk().isEmpty());
  EXPECT_TRUE(samePixels(plain, display.image()));
}

TEST_F(WholeRunTest, AFailedSearchOverAWideRowEndsOnThePlainBoard) {
  // 20 columns: the characters reach past the inner boxes, and the search enters most cells
  // many times before it gives up (one row can never hold the walk).
  const kit::Grid<char> grid = gridOf({" I II III IV V VI VX"});
  display.drawBoard(grid);
  const kit::Image plain = display.image();
  kit::Stack<coord> path;
  EXPECT_FALSE(solvePuzzle(display, grid, NUMERAL_SEQUENCE, coord{0, 0}, path));
  EXPECT_TRUE(display.walk().isEmpty());
  EXPECT_EQ(differingPixels(plain, display.image()), 0);
}

TEST_F(WholeRunTest, ASolvedPuzzleEndsItsPlaybackOnAPlainBoard) {
  kit::Grid<char> grid;
  coord start;
  readPuzzleFile(grid, start, QUILLO_SOURCE_DIR "/puzzles/small.txt");
  display.drawBoard(grid);
  kit::Stack<coord> path;
  ASSERT_TRUE(solvePuzzle(display, grid, NUMERAL_SEQUENCE, start, path));
  // The search's tests count 55 dead ends here: the 183 cells of the walk are entered once
  // each and every dead end costs an entry and two more pauses.
  EXPECT_EQ(log->pauses.size(), 183u + 3u * 55u);
  EXPECT_EQ(display.walk().size(), 183);

  display.drawBoard(grid);
  const kit::Image plain = display.image();
  log->pauses.clear();
  playBack(grid, path);
  EXPECT_EQ(log->pauses, std::vector<double>(183, 100));
  EXPECT_TRUE(display.numeralTrail().isEmpty());
  EXPECT_TRUE(samePixels(plain, display.image()));
}

}  // namespace
