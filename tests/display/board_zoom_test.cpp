// The board at other zooms: its layout worked out for the zoom and probed in the image, and,
// at zoom 1, exactly the picture the board window drew before it could be zoomed at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "display/puzzle_display.h"
#include "kit/headless/headless_platform.h"
#include "kit/stack.h"
#include "kit/system_font.h"
#include "reader/puzzle_file.h"
#include "search/path_search.h"
#include "support/board_layout.h"
#include "support/grids.h"
#include "support/images.h"

namespace {

class BoardZoomTest : public ::testing::Test {
 protected:
  BoardZoomTest() : log(&kit::installHeadlessPlatform()) {}
  ~BoardZoomTest() override { kit::installPlatform(nullptr); }

  kit::HeadlessLog* log;
};

// The pictures of a few moments of a run, as hashes of the images the board window drew
// before it had a zoom (taken with Debian 12's FreeType and Liberation Mono Bold). Zoom 1 must
// give them back to the pixel.
TEST_F(BoardZoomTest, ZoomOneDrawsExactlyThePictureOfAnUnzoomedBoard) {
#ifdef _WIN32
  GTEST_SKIP() << "the pictures hold FreeType's glyphs; GDI smooths them otherwise";
#endif
  kit::Grid<char> grid;
  coord start;
  readPuzzleFile(grid, start, QUILLO_SOURCE_DIR "/puzzles/small.txt");
  kit::WindowOptions options;
  options.zoom = 1;
  PuzzleDisplay display(options);
  std::vector<std::uint64_t> hashes;
  display.drawBoard(grid);
  hashes.push_back(imageHash(display.image()));
  kit::Stack<coord> path;
  ASSERT_TRUE(solvePuzzle(display, grid, NUMERAL_SEQUENCE, start, path));
  hashes.push_back(imageHash(display.image()));
  display.drawBoard(grid);
  for (int step = 0; step < 20; step++)
    display.showSolutionStep(path.pop());
  hashes.push_back(imageHash(display.image()));
  // Small cells, whose characters reach past their inner boxes.
  kit::Grid<char> wide;
  wide.resize(29, 29);
  const std::string letters = "IVXL IXV";
  for (int r = 0; r < 29; r++) {
    for (int c = 0; c < 29; c++)
      wide[r][c] = letters[static_cast<std::size_t>(r * 3 + c) % letters.size()];
  }
  display.drawBoard(wide);
  display.drawCell({3, 4}, PATH_HEAD_COLOR);
  display.drawCell({28, 28}, DEAD_END_COLOR);
  hashes.push_back(imageHash(display.image()));
  EXPECT_EQ(hashes, (std::vector<std::uint64_t>{8567756371489389590ull, 11256204674727748972ull,
                                                1485075351336902913ull, 14992704635968239529ull}));
}

const kit::Rgb WHITE{255, 255, 255};
const kit::Rgb GRAY{153, 153, 153};

// A zoomed board: the layout is worked out in window units as ever, then every edge goes to
// the nearest pixel of its position times the zoom.
TEST_F(BoardZoomTest, LaysTheBoardOutAtTheZoomsResolution) {
  struct Case {
    double zoom;
    int cols, rows;
    int side;      // pixels of the drawing area
    int fontSize;  // of the face opened: the board's size, 0.7 of a cell, times the zoom
  };
  const Case cases[] = {
      {2, 7, 5, 1008, 92},     {2, 10, 12, 1008, 64}, {1.5, 7, 5, 756, 69},
      {1.5, 13, 14, 756, 38},  {1.5, 29, 3, 756, 17}, {2.25, 5, 4, 1134, 146},
      {2.5, 10, 12, 1260, 80}, {4, 7, 5, 2016, 184},
  };
  const std::string letters = "IVXL IXV";
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom << ", " << c.cols << " x " << c.rows);
    log = &kit::installHeadlessPlatform();
    kit::WindowOptions options;
    options.zoom = c.zoom;
    PuzzleDisplay display(options);
    EXPECT_EQ(display.zoom(), c.zoom);
    ASSERT_EQ(display.image().width(), c.side);
    ASSERT_EQ(display.image().height(), c.side);
    kit::Grid<char> grid;
    grid.resize(c.rows, c.cols);
    for (int r = 0; r < c.rows; r++) {
      for (int col = 0; col < c.cols; col++)
        grid[r][col] = letters[static_cast<std::size_t>(r * 3 + col) % letters.size()];
    }
    display.drawBoard(grid);
    const kit::Image& image = display.image();

    // Text is measured in window units: the face's whole pixels divided by the zoom.
    const BoardLayout layout(c.cols, c.rows, c.zoom);
    const double cellSize = layout.cellSize;
    const auto face = kit::openSystemFont({"Courier", true, false, c.fontSize});
    EXPECT_DOUBLE_EQ(display.fontAscent(), face->ascent() / c.zoom);
    EXPECT_DOUBLE_EQ(display.textWidth("X"), face->textWidth("X") / c.zoom);

    // A one-unit outline, inside the box.
    const int line = layout.lineWidth();
    for (const coord cell : {coord{0, 0}, coord{c.rows - 1, c.cols - 1}, coord{c.rows / 2, 1}}) {
      SCOPED_TRACE(::testing::Message() << cell);
      // The box's gray border on its nearest pixels, as wide as the line, white on both sides
      // of it.
      const BoardLayout::Span box = layout.box(cell.row, cell.col);
      const int boxLeft = box.left;
      const int boxRight = box.right - 1;
      const int boxTop = box.top;
      const int boxBottom = box.bottom - 1;
      const int midY = (std::max(boxTop, 0) + std::min(boxBottom, c.side - 1)) / 2;
      const int midX = (boxLeft + boxRight) / 2;
      EXPECT_EQ(image.pixel(boxLeft, midY), GRAY);
      EXPECT_EQ(image.pixel(boxLeft + line - 1, midY), GRAY);
      EXPECT_EQ(image.pixel(boxRight - line + 1, midY), GRAY);
      EXPECT_EQ(image.pixel(boxRight, midY), GRAY);
      EXPECT_EQ(image.pixel(boxLeft - 1, midY), WHITE);
      EXPECT_EQ(image.pixel(boxLeft + line, midY), WHITE);
      EXPECT_EQ(image.pixel(boxRight - line, midY), WHITE);
      if (boxRight + 1 < c.side) {
        EXPECT_EQ(image.pixel(boxRight + 1, midY), WHITE);
      }
      if (boxTop >= 0) {
        EXPECT_EQ(image.pixel(midX, boxTop), GRAY);
        EXPECT_EQ(image.pixel(midX, boxTop + line - 1), GRAY);
        EXPECT_EQ(image.pixel(midX, boxTop + line), WHITE);
      }
      if (boxBottom < c.side) {
        EXPECT_EQ(image.pixel(midX, boxBottom), GRAY);
        EXPECT_EQ(image.pixel(midX, boxBottom - line + 1), GRAY);
        // On the smallest cells the character's foot comes down to the band.
        if (cellSize - 16 >= 20) {
          EXPECT_EQ(image.pixel(midX, boxBottom - line), WHITE);
        }
      }
      // The inner box of a coloured cell fills exactly its pixels, and the ring keeps white
      // (on cells large enough for the character to leave its corners clear).
      if (cellSize - 16 < 20)
        continue;
      display.drawCell(cell, "#2222aa");
      const BoardLayout::Span inner = layout.innerBox(cell.row, cell.col);
      const int innerLeft = inner.left;
      const int innerRight = inner.right - 1;
      const int innerTop = std::max(inner.top, 0);
      const kit::Rgb blue{0x22, 0x22, 0xaa};
      if (innerTop < c.side) {
        EXPECT_EQ(image.pixel(innerLeft, innerTop), blue);
        EXPECT_EQ(image.pixel(innerRight, innerTop), blue);
        EXPECT_EQ(image.pixel(innerLeft - 1, innerTop), WHITE);
        EXPECT_EQ(image.pixel(innerRight + 1, innerTop), WHITE);
      }
    }
  }
}

// The runs of gray pixels along one row (or one column) of the image: [start, end) each.
std::vector<std::pair<int, int>> grayRuns(const kit::Image& image, int at, bool alongRow) {
  std::vector<std::pair<int, int>> runs;
  const int length = alongRow ? image.width() : image.height();
  for (int i = 0; i < length; i++) {
    const bool gray = (alongRow ? image.pixel(i, at) : image.pixel(at, i)) == GRAY;
    if (gray && (runs.empty() || runs.back().second != i))
      runs.emplace_back(i, i + 1);
    else if (gray)
      runs.back().second = i + 1;
  }
  return runs;
}

// At zoom z a box's outline is round(z) pixels wide (never less than one), the zoom-1 drawing
// at that resolution: each band lies inside the box, from the edge that the zoom places on its
// nearest pixel inwards. Read across whole rows and columns of blank cells, whose gray is the
// outlines' alone; then once more after every cell has been coloured and given back its white.
TEST_F(BoardZoomTest, OutlinesAreOneUnitWideInsideTheBoxesAtEveryZoom) {
  const struct {
    double zoom;
    int line;  // pixels across an outline
  } zooms[] = {{1, 1}, {1.25, 1}, {1.5, 2}, {1.75, 2}, {2, 2}, {2.5, 3}, {3, 3}, {4, 4}};
  for (const auto& z : zooms) {
    for (const auto& [cols, rows] : {std::pair{4, 3}, std::pair{7, 5}}) {
      SCOPED_TRACE(::testing::Message() << "zoom " << z.zoom << ", " << cols << " x " << rows);
      log = &kit::installHeadlessPlatform();
      kit::WindowOptions options;
      options.zoom = z.zoom;
      PuzzleDisplay display(options);
      kit::Grid<char> blanks;
      blanks.resize(rows, cols);
      for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols; c++)
          blanks[r][c] = ' ';
      }
      display.drawBoard(blanks);
      const BoardLayout layout(cols, rows, z.zoom);
      // The gray runs that a line across row `at` (or down column `at`) meets, through count
      // boxes: each covers its pixels [from, to) there, with a band of the line's width at
      // either end of them.
      auto expectedRuns = [&](bool across, int at, int count) {
        std::vector<std::pair<int, int>> runs;
        for (int i = 0; i < count; i++) {
          const BoardLayout::Span box = across ? layout.box(at, i) : layout.box(i, at);
          const int from = across ? box.left : box.top;
          const int to = across ? box.right : box.bottom;
          runs.emplace_back(from, from + z.line);
          runs.emplace_back(to - z.line, to);
        }
        return runs;
      };
      for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass == 0 ? "as drawn" : "coloured, then white again");
        for (int r = 0; r < rows; r++) {
          const int midY = nearest(layout.centreY(r));
          EXPECT_EQ(grayRuns(display.image(), midY, true), expectedRuns(true, r, cols))
              << "row " << r;
        }
        for (int c = 0; c < cols; c++) {
          const int midX = nearest(layout.centreX(c));
          EXPECT_EQ(grayRuns(display.image(), midX, false), expectedRuns(false, c, rows))
              << "column " << c;
        }
        for (int r = 0; r < rows; r++) {
          for (int c = 0; c < cols; c++) {
            display.drawCell({r, c}, DEAD_END_COLOR);
            display.drawCell({r, c}, "White");
          }
        }
      }
    }
  }
}

TEST_F(BoardZoomTest, AZoomedCharacterIsCentredAndARedrawnCellGivesBackItsPicture) {
  for (const double zoom : {1.5, 2.0}) {
    SCOPED_TRACE(zoom);
    log = &kit::installHeadlessPlatform();
    kit::WindowOptions options;
    options.zoom = zoom;
    PuzzleDisplay display(options);
    const kit::Grid<char> grid = gridOf({"IVX ", "LIVX"});  // 4 columns, 2 rows
    display.drawBoard(grid);
    const kit::Image plain = display.image();
    const BoardLayout layout(4, 2, zoom);
    const double cellSize = layout.cellSize;
    const auto face = kit::openSystemFont({"Courier", true, false, nearest(81 * zoom)});
    for (const coord cell : {coord{0, 0}, coord{0, 2}, coord{1, 1}, coord{1, 3}}) {
      SCOPED_TRACE(::testing::Message() << cell);
      const double cx = layout.centreX(cell.col);
      const double cy = layout.centreY(cell.row);
      int left = 1 << 30, right = -1, bottom = -1;
      for (int y = nearest(cy - cellSize * zoom / 2) + 3; y < nearest(cy + cellSize * zoom / 2) - 3;
           y++) {
        for (int x = nearest(cx - cellSize * zoom / 2) + 3;
             x < nearest(cx + cellSize * zoom / 2) - 3; x++) {
          const kit::Rgb p = display.image().pixel(x, y);
          if (p.red < 128 && p.green < 128 && p.blue < 128) {
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
          }
        }
      }
      ASSERT_GE(right, 0) << "no ink";
      // Within a pixel of the centre across, and standing on the baseline half an ascent
      // below it: the same rules as at zoom 1, at this resolution.
      EXPECT_NEAR((left + right + 1) / 2.0, cx, 1.0 + zoom);
      EXPECT_NEAR(bottom + 1, nearest(cy + face->ascent() / 2.0), 1.0);
    }
    for (const std::string& colour : {PATH_HEAD_COLOR, DEAD_END_COLOR, PLAYBACK_TRAIL_COLOR}) {
      display.drawCell({1, 2}, colour);
      display.drawCell({0, 0}, colour);
    }
    display.drawCell({1, 2}, "White");
    display.drawCell({0, 0}, "White");
    EXPECT_TRUE(std::equal(plain.data(), plain.data() + plain.width() * plain.height(),
                           display.image().data()));
  }
}

}  // namespace
