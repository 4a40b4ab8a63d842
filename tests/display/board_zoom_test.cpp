// The board at other zooms: its layout worked out for the zoom and probed in the image, and,
// at zoom 1, exactly the picture the board window drew before it could be zoomed at all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "display/puzzle_display.h"
#include "driver/puzzle_file.h"
#include "kit/headless_platform.h"
#include "kit/stack.h"
#include "search/path_search.h"
#include "test_support.h"

namespace {

// FNV-1a over the image's pixel words.
std::uint64_t imageHash(const kit::Image& image) {
  std::uint64_t hash = 14695981039346656037ull;
  const std::size_t count = static_cast<std::size_t>(image.width()) * image.height();
  for (std::size_t i = 0; i < count; i++) {
    hash ^= image.data()[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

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

}  // namespace
