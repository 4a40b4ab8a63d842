// The off-screen image: which pixels rectangles cover, outlines, blending and clipping.
#include "kit/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/expect_error.h"

namespace {

// The three channels of INK differ from one another, so a swap of red, green or blue would show up
// where a test looks at the raw pixel words: 12, 34, 56 is 0c, 22, 38 in hex.
const kit::Rgb WHITE{255, 255, 255};
const kit::Rgb INK{12, 34, 56};

// The image as rows of text: '#' where a pixel has the ink colour, '.' elsewhere.
std::vector<std::string> picture(const kit::Image& image) {
  // The comparison is exact. A pixel blended part of the way towards the ink comes out as '.',
  // just like the background, so this suits drawing at full coverage; partial coverage has to be
  // checked colour by colour.
  std::vector<std::string> rows;
  for (int y = 0; y < image.height(); y++) {
    std::string row;
    for (int x = 0; x < image.width(); x++)
      row += image.pixel(x, y) == INK ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// Ties go towards positive infinity, not away from zero: 1.5 becomes 2 but -1.5 becomes -1, and
// -0.5 becomes 0. That is floor(value + 0.5), where std::round would give -2 and -1 for the two
// negative ties. Values beyond the int range stop at a thousand million either way, and NaN
// becomes 0, since converting such doubles to int directly is undefined.
TEST(NearestPixelTest, RoundsHalfUpAndHoldsExtremes) {
  struct Case {
    double value;
    int pixel;
  };
  const Case cases[] = {
      {0, 0},
      {0.49, 0},
      {0.5, 1},
      {1.5, 2},
      {-0.5, 0},
      {-0.51, -1},
      {-1.5, -1},
      {66.857, 67},
      {1e300, 1000000000},
      {-1e300, -1000000000},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(kit::nearestPixel(c.value), c.pixel);
  }
}

// Both edges are rounded, not the position and the size. 20.857 + 62.857 = 83.714, so the right
// edge is 84 and the rectangle is 63 pixels wide. Rectangles that share an edge in the double
// coordinates therefore share it in pixels too, with no gap or overlap.
TEST(PixelRectTest, PlacesEveryEdgeOnTheNearestBoundary) {
  struct Case {
    double x, y, width, height;
    kit::PixelRect rect;
    bool empty;
  };
  // Two kinds of empty result appear here. A positive width that rounds away, as in 2.1 + 0.3 =
  // 2.4, leaves both columns at 2 but keeps the height. A zero, negative or NaN size collapses
  // both directions onto the top left corner: {3, 2, -2, 1} gives bottom 2, not 3.
  const Case cases[] = {
      {1, 2, 3, 4, {1, 2, 4, 6}, false},
      {0.4, 0.6, 2.2, 1.3, {0, 1, 3, 2}, false},  // right 2.6 -> 3, bottom 1.9 -> 2
      {20.857, 20.857, 62.857, 62.857, {21, 21, 84, 84}, false},
      {-2.5, -0.5, 1, 1, {-2, 0, -1, 1}, false},
      {2.1, 1, 0.3, 1, {2, 1, 2, 2}, true},  // too thin to reach the next boundary
      {2, 2, 0, 1, {2, 2, 2, 2}, true},
      {3, 2, -2, 1, {3, 2, 3, 2}, true},
      {3, 2, 1, -0.4, {3, 2, 3, 2}, true},
      {3, 2, std::numeric_limits<double>::quiet_NaN(), 1, {3, 2, 3, 2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.width << ", " << c.height);
    const kit::PixelRect rect = kit::pixelRect(c.x, c.y, c.width, c.height);
    EXPECT_EQ(rect, c.rect);
    // Emptiness is checked apart from the edges because one direction without extent is enough for
    // it: {2, 1, 2, 2} is one row high and still empty.
    EXPECT_EQ(rect.isEmpty(), c.empty);
  }
}

// Fill and outline of the same rectangle on a 6 x 4 image, with the pixels each covers.
TEST(ImageTest, FillAndOutlineCoverExactlyTheRoundedArea) {
  struct Case {
    const char* what;
    double x, y, width, height;
    std::vector<std::string> fill, outline;
  };
  // An outline belongs to the whole rectangle, not to the part that is visible. In "clipped at the
  // top left" the columns are [-2, 2) and the rows [-1, 2), so just the right side at column 1 and
  // the bottom side at row 1 show; no line appears along the image's own edge. "larger than the
  // image" has all four sides outside and so draws nothing, although its fill covers everything.
  const Case cases[] = {
      {"fractional edges",
       0.6,
       0.4,
       4.8,
       3.2,
       {".####.", ".####.", ".####.", ".####."},
       {".####.", ".#..#.", ".#..#.", ".####."}},
      {"two by three",
       1.4,
       0.6,
       2.2,
       2.0,
       {"......", ".###..", ".###..", "......"},
       {"......", ".###..", ".###..", "......"}},
      {"one pixel",
       2,
       1,
       1,
       1,
       {"......", "..#...", "......", "......"},
       {"......", "..#...", "......", "......"}},
      {"one pixel wide",
       3,
       -0.2,
       1,
       4,
       {"...#..", "...#..", "...#..", "...#.."},
       {"...#..", "...#..", "...#..", "...#.."}},
      {"clipped at the top left",
       -2,
       -1,
       4,
       3,
       {"##....", "##....", "......", "......"},
       {".#....", "##....", "......", "......"}},
      {"clipped at the bottom right",
       4.5,
       2.5,
       10,
       10,
       {"......", "......", "......", ".....#"},
       {"......", "......", "......", ".....#"}},
      {"clipped at the right",
       3,
       0,
       5,
       3,
       {"...###", "...###", "...###", "......"},
       {"...###", "...#..", "...###", "......"}},
      {"clipped at the bottom",
       1,
       2,
       3,
       5,
       {"......", "......", ".###..", ".###.."},
       {"......", "......", ".###..", ".#.#.."}},
      {"larger than the image",
       -1,
       -1,
       8,
       6,
       {"######", "######", "######", "######"},
       {"......", "......", "......", "......"}},
      {"zero width",
       2,
       1,
       0,
       2,
       {"......", "......", "......", "......"},
       {"......", "......", "......", "......"}},
      {"negative height",
       2,
       3,
       2,
       -2,
       {"......", "......", "......", "......"},
       {"......", "......", "......", "......"}},
      {"entirely outside",
       7,
       1,
       2,
       2,
       {"......", "......", "......", "......"},
       {"......", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fill and outline get an image each, as a fill beneath the outline in the same colour would
    // hide its open middle.
    kit::Image filled(6, 4, WHITE);
    filled.fillRect(kit::pixelRect(c.x, c.y, c.width, c.height), INK);
    EXPECT_EQ(picture(filled), c.fill);
    kit::Image outlined(6, 4, WHITE);
    // Without a line width the outline is one pixel thick, which the open middle of "fractional
    // edges" shows.
    outlined.outlineRect(kit::pixelRect(c.x, c.y, c.width, c.height), INK);
    EXPECT_EQ(picture(outlined), c.outline);
  }
}

// A wider outline is a band of that many pixels along each side, reaching inwards from the
// rectangle's edges, never out of it; where the bands meet the rectangle is filled.
TEST(ImageTest, AWideOutlineLiesInsideTheRectangle) {
  struct Case {
    const char* what;
    // These are edges, not a size, with right and bottom exclusive: {1, 1, 9, 7} covers columns 1
    // to 8 and rows 1 to 6.
    kit::PixelRect rect;
    int lineWidth;
    std::vector<std::string> outline;
  };
  // In "bands that meet across" the rectangle is three columns wide, 2 to 4. The left band takes 2
  // and 3 and the right band 3 and 4, so nothing stays open. In "clipped at the left" the columns
  // run from -1 to 5: the bands take -1 to 1 and 3 to 5, which leaves column 2 open, in row 4
  // alone because the top and bottom bands take rows 1 to 3 and 5 to 7.
  const Case cases[] = {
      {"two pixels",
       {1, 1, 9, 7},
       2,
       {"..........", ".########.", ".########.", ".##....##.", ".##....##.", ".########.",
        ".########.", ".........."}},
      {"three pixels",
       {0, 0, 9, 8},
       3,
       {"#########.", "#########.", "#########.", "###...###.", "###...###.", "#########.",
        "#########.", "#########."}},
      {"bands that meet across",
       {2, 1, 5, 8},
       2,
       {"..........", "..###.....", "..###.....", "..###.....", "..###.....", "..###.....",
        "..###.....", "..###....."}},
      {"wider than the rectangle",
       {6, 2, 8, 4},
       4,
       {"..........", "..........", "......##..", "......##..", "..........", "..........",
        "..........", ".........."}},
      {"clipped at the left",
       {-1, 1, 6, 8},
       3,
       {"..........", "######....", "######....", "######....", "##.###....", "######....",
        "######....", "######...."}},
      {"no width draws one pixel",
       {1, 1, 5, 4},
       0,
       {"..........", ".####.....", ".#..#.....", ".####.....", "..........", "..........",
        "..........", ".........."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::Image image(10, 8, WHITE);
    // The width counts as at least one pixel, so 0 gives the same thin outline as leaving the
    // argument out.
    image.outlineRect(c.rect, INK, c.lineWidth);
    EXPECT_EQ(picture(image), c.outline);
  }
}

TEST(ImageTest, StartsInTheBackgroundAndFillsWhole) {
  kit::Image image(3, 2, INK);
  EXPECT_EQ(image.width(), 3);
  EXPECT_EQ(image.height(), 2);
  EXPECT_EQ(picture(image), (std::vector<std::string>{"###", "###"}));
  image.fill(WHITE);
  EXPECT_EQ(picture(image), (std::vector<std::string>{"...", "..."}));
  // This inks the single pixel (2, 0), the last of the first row. Its word has index 2, and index
  // 3 is already pixel (0, 1), so the rows follow one another without padding.
  image.fillRect({2, 0, 3, 1}, INK);
  // Words are 0x00RRGGBB, row by row.
  EXPECT_EQ(image.data()[2], 0x000c2238u);
  EXPECT_EQ(image.data()[3], 0x00ffffffu);
}

// The coordinates have to be checked one by one, not as an index into the words: with a width of
// 3, (3, 0) would be index 3 and (-1, 1) index 2, both of which belong to other pixels of this
// image.
TEST(ImageTest, RejectsPixelsOutsideAndNegativeSizes) {
  const kit::Image image(3, 2, WHITE);
  expectError([&] { image.pixel(3, 0); }, "Image: pixel (3, 0) lies outside the image");
  expectError([&] { image.pixel(0, 2); }, "Image: pixel (0, 2) lies outside the image");
  expectError([&] { image.pixel(-1, 1); }, "Image: pixel (-1, 1) lies outside the image");
  expectError([] { kit::Image(-1, 2, WHITE); }, "Image: invalid size (-1 x 2)");
}

TEST(ImageTest, BlendsCoverageRoundedToNearest) {
  // From background to ink red rises, green falls and blue stays equal, so the rounding is tested
  // in both directions and a channel without difference has to remain exactly 100.
  const kit::Rgb background{10, 200, 100};
  const kit::Rgb ink{250, 0, 100};
  kit::Image image(4, 3, background);
  // The mask is three wide and two high, one byte per pixel, row by row. Laid at (1, 1), its first
  // byte falls on pixel (1, 1) and its last on (3, 2). Coverage 0 must leave the background
  // exactly and 255 must give the ink exactly.
  const kit::CoverageMask mask{3, 2, {0, 128, 255, 64, 1, 254}};
  image.blend(mask, 1, 1, ink);
  // out = bg + (fg - bg) * a / 255, rounded: for a = 128, red 130.47 and green 99.6.
  const kit::Rgb expected[3][4] = {
      {background, background, background, background},
      {background, background, {130, 100, 100}, ink},
      {background, {70, 150, 100}, {11, 199, 100}, {249, 1, 100}},
  };
  // Truncating would fail here: coverage 254 takes green to 200 - 200 * 254 / 255 = 0.78, which
  // has to become 1, and coverage 64 takes it to 149.8, which has to become 150.
  for (int y = 0; y < 3; y++) {
    for (int x = 0; x < 4; x++) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      EXPECT_EQ(image.pixel(x, y), expected[y][x]);
    }
  }
}

TEST(ImageTest, BlendClipsAtEveryEdge) {
  // A full-coverage 3 x 3 mask laid at each corner and beyond, on a 5 x 4 image.
  const kit::CoverageMask mask{3, 3, std::vector<std::uint8_t>(9, 255)};
  struct Case {
    int left, top;
    std::vector<std::string> picture;
  };
  // At (-2, -1) the mask spans columns -2 to 0 and rows -1 to 1, so two pixels of column 0 remain.
  // The positions (5, 0) and (0, -3) are the first ones with nothing left inside. The last case
  // uses the extremes that nearestPixel returns; they leave room in a 32-bit int for adding the
  // mask's size.
  const Case cases[] = {
      {-2, -1, {"#....", "#....", ".....", "....."}},
      {3, 2, {".....", ".....", "...##", "...##"}},
      {-1, 2, {".....", ".....", "##...", "##..."}},
      {4, -2, {"....#", ".....", ".....", "....."}},
      {5, 0, {".....", ".....", ".....", "....."}},
      {0, -3, {".....", ".....", ".....", "....."}},
      {-1000000000, 1000000000, {".....", ".....", ".....", "....."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.left << ", " << c.top);
    kit::Image image(5, 4, WHITE);
    image.blend(mask, c.left, c.top, INK);
    EXPECT_EQ(picture(image), c.picture);
  }
}

TEST(ImageTest, TheClipKeepsFillOutlineAndBlendInsideItsRectangle) {
  // Each operation covers the whole 6 x 4 image; the clip leaves only its part of it.
  const kit::CoverageMask mask{6, 4, std::vector<std::uint8_t>(24, 255)};
  struct Case {
    kit::PixelRect clip;
    std::vector<std::string> filled, outlined;
  };
  // The outline keeps the shape of the full rectangle and the clip merely hides parts of it: with
  // {1, 1, 5, 3} all four sides are hidden, and none is redrawn along the clip's edge. A clip may
  // reach beyond the image. One without extent, or with its edges in reverse order as in {4, 2, 1,
  // 1}, lets nothing through.
  const Case cases[] = {
      {{0, 1, 4, 3},
       {"......", "####..", "####..", "......"},
       {"......", "#.....", "#.....", "......"}},
      {{1, 1, 5, 3},
       {"......", ".####.", ".####.", "......"},
       {"......", "......", "......", "......"}},
      {{4, -5, 9, 2},
       {"....##", "....##", "......", "......"},
       {"....##", ".....#", "......", "......"}},
      {{-3, -3, 10, 10},
       {"######", "######", "######", "######"},
       {"######", "#....#", "#....#", "######"}},
      {{3, 1, 3, 4},
       {"......", "......", "......", "......"},
       {"......", "......", "......", "......"}},
      {{4, 2, 1, 1},
       {"......", "......", "......", "......"},
       {"......", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clip);
    kit::Image filled(6, 4, WHITE), outlined(6, 4, WHITE), blended(6, 4, WHITE);
    // The clip acts on the drawing that comes after it, so it is set before the three operations.
    for (kit::Image* image : {&filled, &outlined, &blended})
      image->setClip(c.clip);
    filled.fillRect({0, 0, 6, 4}, INK);
    outlined.outlineRect({0, 0, 6, 4}, INK);
    blended.blend(mask, 0, 0, INK);
    EXPECT_EQ(picture(filled), c.filled);
    EXPECT_EQ(picture(outlined), c.outlined);
    // At full coverage a blend paints the plain ink, so the picture expected is that of the fill.
    EXPECT_EQ(picture(blended), c.filled);
  }
  // Lifted, the clip leaves the whole image to draw on; fill ignores it all along.
  kit::Image image(6, 4, WHITE);
  // This clip is the single pixel (1, 1). If fill obeyed it, the picture below would have one '#'
  // instead of 24.
  image.setClip({1, 1, 2, 2});
  image.fill(INK);
  EXPECT_EQ(picture(image), (std::vector<std::string>(4, "######")));
  image.fill(WHITE);
  image.clearClip();
  image.blend(mask, 0, 0, INK);
  EXPECT_EQ(picture(image), (std::vector<std::string>(4, "######")));
}

// Each channel prints as two lowercase hex digits, so 0 must become "00" and not "0". The
// rectangle prints as half-open ranges: {1, 2, 3, 5} is left, top, right, bottom, hence columns
// [1, 3) and rows [2, 5). Failed comparisons show values in this form.
TEST(ImageTest, PrintsColoursAndRectangles) {
  std::ostringstream out;
  out << kit::Rgb{255, 0, 16} << ' ' << kit::Rgb{0x22, 0x22, 0xaa} << ' '
      << kit::PixelRect{1, 2, 3, 5};
  EXPECT_EQ(out.str(), "#ff0010 #2222aa columns [1, 3), rows [2, 5)");
}

}  // namespace
