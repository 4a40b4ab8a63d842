// Text through the graphics window on the headless platform, which uses the real system
// fonts: "Courier" is Liberation Mono here, whose bold face at 32 pixels has an ascent of 27
// and an advance of 19.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/backend.h"
#include "kit/graphics_window.h"
#include "kit/headless/headless_platform.h"
#include "kit/system_font.h"
#include "support/expect_error.h"
#include "support/images.h"

namespace {

const kit::Rgb WHITE{255, 255, 255};

// The bounding box of every pixel that is not white.
struct Ink {
  // The starting values are inside out, so that the first inked pixel replaces all four through
  // min and max. Without ink, right stays at -1, which is what any() tests; left and top are then
  // meaningless.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
  bool any() const { return right >= 0; }
};

// Faint pixels at the edge of a glyph count as well, since anything but pure white is ink. The box
// can thus be a little larger than the solid strokes.
Ink inkOf(const kit::Image& image) {
  Ink ink;
  for (int y = 0; y < image.height(); y++) {
    for (int x = 0; x < image.width(); x++) {
      if (image.pixel(x, y) == WHITE)
        continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

class TextTest : public ::testing::Test {
 protected:
  // Each test gets a platform of its own. The windows are local to the test bodies and so are gone
  // before TearDown removes the platform.
  void SetUp() override { kit::installHeadlessPlatform(); }
  void TearDown() override { kit::installPlatform(nullptr); }
};

TEST_F(TextTest, MeasuresCourierBoldByItsAdvances) {
  kit::GraphicsWindow window(120, 60);
  window.setFont("Courier-Bold-32");
  EXPECT_EQ(window.fontAscent(), 27);
  struct Case {
    // A std::string rather than a char pointer, because one case starts with a zero byte and needs
    // its length given.
    std::string text;
    double width;
  };
  // One byte is one character: \xC9 and the no-break space \xA0 each advance by 19, whereas the
  // control characters here, \x7f, \x85 and \x9f among them, take no room. "XL I" is 4 * 19 = 76.
  // The literal "A\x01" is split from "B" because B is a hex digit and would otherwise become part
  // of the escape.
  const Case cases[] = {
      {"W", 19},
      {"WWW", 57},
      {"I", 19},
      {"", 0},
      {" ", 19},
      {"\xA0", 19},
      {"\xC9", 19},
      {"\t", 0},
      {"A\x01"
       "B",
       38},
      {std::string("\0\x1f\x7f\x85\x9f", 5), 0},
      {"XL I", 76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(window.textWidth(c.text), c.width);
  }
}

// The baseline is the boundary above row 50, so the lowest ink of a letter standing on it is in
// row 49. The ascent of 27 puts the upper limit at row 23.
TEST_F(TextTest, PlacesTheBaselineAtTheRoundedPosition) {
  kit::GraphicsWindow window(90, 70);
  window.setFont("Courier-Bold-32");
  window.drawText("E", 10, 50);
  const Ink ink = inkOf(window.image());
  ASSERT_TRUE(ink.any());
  // "E" sits on the baseline and reaches well up towards the ascent, but not above it.
  EXPECT_EQ(ink.bottom, 49);
  EXPECT_GE(ink.top, 50 - 27);
  EXPECT_LE(ink.top, 50 - 15);
  EXPECT_GE(ink.left, 10);
  EXPECT_LT(ink.right, 10 + 19);
  // Only the glyph is painted: no background box, and black where it is solid.
  EXPECT_EQ(window.image().pixel(ink.left, ink.top - 1), WHITE);
  // The edges of a glyph may be blended to grey, so this counts the fully black pixels along the
  // bottom row instead of expecting all of them to be black. It also shows that text is black when
  // no colour was set.
  int solid = 0;
  for (int x = ink.left; x <= ink.right; x++)
    solid += window.image().pixel(x, ink.bottom) == kit::Rgb{0, 0, 0};
  EXPECT_GT(solid, 5);  // the foot of the "E"

  // Positions go to the nearest pixel: 10.4, 50.4 is 10, 50, and 10.6, 50.6 is 11, 51.
  kit::GraphicsWindow same(90, 70);
  same.setFont("Courier-Bold-32");
  same.drawText("E", 10.4, 50.4);
  EXPECT_TRUE(samePixels(same.image(), window.image()));
  kit::GraphicsWindow moved(90, 70);
  moved.setFont("Courier-Bold-32");
  moved.drawText("E", 10.6, 50.6);
  // Moving by a whole pixel must not change the glyph's shape, so the box shifts by exactly one in
  // both directions.
  const Ink shifted = inkOf(moved.image());
  EXPECT_EQ(shifted.left, ink.left + 1);
  EXPECT_EQ(shifted.top, ink.top + 1);
  EXPECT_EQ(shifted.bottom, ink.bottom + 1);
}

// Text has to advance by the same amounts that textWidth reports. With 19 per character the
// letters start at 5, 24 and 43, whether drawn in one call or in three; kerning or fractional
// advances in one of the two would make the images differ.
TEST_F(TextTest, DrawsEachCharacterOneAdvanceOn) {
  kit::GraphicsWindow together(100, 50);
  together.setFont("Courier-Bold-32");
  together.setColor("#2222aa");
  together.drawText("XIV", 5, 40);
  kit::GraphicsWindow apart(100, 50);
  apart.setFont("Courier-Bold-32");
  apart.setColor("#2222aa");
  apart.drawText("X", 5, 40);
  apart.drawText("I", 5 + apart.textWidth("X"), 40);
  apart.drawText("V", 5 + apart.textWidth("XI"), 40);
  // Two blank images would also be equal, so this makes sure that there is text to compare.
  EXPECT_TRUE(inkOf(together.image()).any());
  EXPECT_TRUE(samePixels(together.image(), apart.image()));
}

TEST_F(TextTest, KeepsInkThatReachesBeyondTheAdvanceBox) {
  // The underscore's stroke starts one pixel left of its origin at 32 pixels, and at 25
  // pixels the accent of an "A" with acute rises one pixel above the ascent.
  kit::GraphicsWindow window(80, 60);
  window.setFont("Courier-Bold-32");
  window.drawText("_", 10, 30);
  // The origin is column 10 and the stroke starts in column 9. A mask cut to the box of the
  // advances would lose that column.
  EXPECT_EQ(inkOf(window.image()).left, 9);

  kit::GraphicsWindow accent(80, 60);
  accent.setFont("Courier-Bold-25");
  const double ascent = accent.fontAscent();
  EXPECT_EQ(ascent, 21);
  accent.drawText("\xC1", 10, 40);
#ifdef _WIN32
  // GDI hints the accent down into the ascent; only where it draws it matters.
  EXPECT_EQ(inkOf(accent.image()).top, 40 - 21);
#else
  // The ascent box begins at row 40 - 21 = 19, and the accent reaches row 18.
  EXPECT_EQ(inkOf(accent.image()).top, 40 - 22);
#endif
}

TEST_F(TextTest, TheClipCutsTextAtItsRoundedEdgesUntilLifted) {
  kit::GraphicsWindow whole(100, 50);
  whole.setFont("Courier-Bold-32");
  whole.drawText("XIV", 5, 40);
  const Ink all = inkOf(whole.image());
  ASSERT_TRUE(all.any());

  // Columns from round(20.5) = 21 to round(20.5 + 10.2) = 31, every row.
  kit::GraphicsWindow clipped(100, 50);
  clipped.setFont("Courier-Bold-32");
  // The rows run from -10 to 90, past both ends of the 50 rows, so just the left and right edges
  // of the clip cut anything.
  clipped.setClip(20.5, -10, 10.2, 100);
  clipped.drawText("XIV", 5, 40);
  for (int y = 0; y < 50; y++) {
    for (int x = 0; x < 100; x++) {
      const kit::Rgb expected = x >= 21 && x < 31 ? whole.image().pixel(x, y) : WHITE;
      // ASSERT stops at the first wrong pixel; an EXPECT could report up to 5000 of them.
      ASSERT_EQ(clipped.image().pixel(x, y), expected) << "pixel " << x << ", " << y;
    }
  }
  // erase is not clipped; once the clip is lifted the text comes out whole.
  clipped.erase();
  clipped.clearClip();
  clipped.drawText("XIV", 5, 40);
  EXPECT_TRUE(samePixels(clipped.image(), whole.image()));
}

TEST_F(TextTest, ControlCharactersAndBlanksDrawNothing) {
  kit::GraphicsWindow window(60, 40);
  window.setFont("Courier-Bold-32");
  // The length of 9 is given because the string contains a zero byte, at which a plain literal
  // would end, leaving the last blank untested.
  window.drawText(std::string(" \t\n\x01\x7f\x85\xA0\0 ", 9), 5, 30);
  window.drawText("", 5, 30);
  EXPECT_FALSE(inkOf(window.image()).any());
  // A control character between two letters takes no room.
  kit::GraphicsWindow letters(60, 40);
  letters.setFont("Courier-Bold-32");
  // The second "I" must start at 5 + 19 = 24 as in the plain "II", so the control character adds
  // neither ink nor advance.
  letters.drawText("I\x02I", 5, 30);
  kit::GraphicsWindow plain(60, 40);
  plain.setFont("Courier-Bold-32");
  plain.drawText("II", 5, 30);
  EXPECT_TRUE(samePixels(letters.image(), plain.image()));
}

TEST_F(TextTest, ASizeOfNothingSelectsNoFace) {
  // These are well formed, so setFont takes them without an error; 0.4 rounds to a size of 0. The
  // window then measures everything as 0 and draws nothing, whereas openSystemFont throws for such
  // a size.
  for (const char* font : {"Courier-Bold-0", "Courier-Bold-0.4", "Courier-Plain-00"}) {
    SCOPED_TRACE(font);
    kit::GraphicsWindow window(40, 30);
    window.setFont(font);
    EXPECT_EQ(window.textWidth("W"), 0);
    EXPECT_EQ(window.fontAscent(), 0);
    window.drawText("W", 5, 20);
    EXPECT_FALSE(inkOf(window.image()).any());
    // A later real size brings text back.
    window.setFont("Courier-Bold-10");
    EXPECT_EQ(window.fontAscent(), 9);
    EXPECT_EQ(window.textWidth("W"), 6);
  }
}

// One window has no setFont call at all. Ascent and width alone could not tell the styles apart,
// as they may agree between faces of the same size, so the pixels are compared too.
TEST_F(TextTest, DefaultsToPlainCourierAtTwelve) {
  kit::GraphicsWindow unset(60, 30);
  unset.drawText("Q", 4, 20);
  kit::GraphicsWindow chosen(60, 30);
  chosen.setFont("Courier-Plain-12");
  chosen.drawText("Q", 4, 20);
  EXPECT_EQ(unset.fontAscent(), chosen.fontAscent());
  EXPECT_EQ(unset.textWidth("QQ"), chosen.textWidth("QQ"));
  EXPECT_TRUE(inkOf(unset.image()).any());
  EXPECT_TRUE(samePixels(unset.image(), chosen.image()));
}

TEST_F(TextTest, ReadsStylesAndSizesOfAnyCase) {
  kit::GraphicsWindow window(60, 30);
  struct Case {
    const char* font;
    double ascent;
  };
  // The size is rounded to whole pixels: 32.4 gives the ascent of 27 that size 32 has. At 16 all
  // four styles have an ascent of 14, so those rows show that the names are understood; which
  // flags a style sets is checked in FontCacheTest.
  const Case cases[] = {
      {"Courier-Bold-16", 14},   {"courier-BOLD-24", 20},   {"COURIER-bold-40", 34},
      {"Courier-Bold-32.4", 27}, {"Courier-Italic-16", 14}, {"Courier-BoldItalic-16", 14},
      {"Courier-plain-16", 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    window.setFont(c.font);
    EXPECT_EQ(window.fontAscent(), c.ascent);
  }
}

TEST_F(TextTest, RejectsMalformedDescriptions) {
  kit::GraphicsWindow window(60, 30);
  // A valid font comes first so that the end of the test can tell whether a rejected description
  // changed it; at size 16 the ascent is 14.
  window.setFont("Courier-Bold-16");
  // A description needs a family, a known style and a size, none of them blank. The size is made
  // of digits, with digits on both sides of the point if there is one; a sign, an exponent, a unit
  // or a leading space is refused.
  const char* const bad[] = {
      "Courier",          "Courier-Bold",      "Courier-Heavy-12", "-Bold-12",
      "Courier-Bold-",    "Courier-Bold-12pt", "Courier-Bold--3",  "Courier-Bold-1e3",
      "Courier-Bold-.5",  "Courier-Bold-5.",   "Courier--12",      "",
      "Courier-Bold- 12",
  };
  for (const char* font : bad) {
    SCOPED_TRACE(font);
    expectError([&] { window.setFont(font); },
                std::string("setFont: malformed font description \"") + font +
                    "\" (expected Family-Style-Size, e.g. \"Courier-Bold-32\")");
  }
  // The font in force stays.
  EXPECT_EQ(window.fontAscent(), 14);
}

TEST(SystemFontTest, RefusesSizesOfNothing) {
  expectError(
      [] {
        // The fields are family, bold, italic and pixel size. The font is opened directly here, so
        // no platform has to be installed.
        kit::openSystemFont({"Courier", true, false, 0});
      },
      "openFont: the font size must be positive, not 0");
  expectError(
      [] {
        kit::openSystemFont({"Courier", false, false, -3});
      },
      "openFont: the font size must be positive, not -3");
}

TEST(SystemFontTest, OpensOtherFamiliesAsFound) {
  const std::unique_ptr<kit::FontFace> serif =
      kit::openSystemFont({"Liberation Serif", false, false, 20});
  const std::unique_ptr<kit::FontFace> mono = kit::openSystemFont({"Courier", false, false, 20});
  // A proportional face: "i" is narrower than "W", unlike in the monospaced one.
  EXPECT_LT(serif->textWidth("i"), serif->textWidth("W"));
  EXPECT_EQ(mono->textWidth("i"), mono->textWidth("W"));
  // left and top place the mask relative to the text's origin on the baseline, with y growing
  // downwards. A top of -ascent therefore starts the mask one ascent above the baseline.
  const kit::RenderedText text = mono->render("Hi");
  EXPECT_EQ(text.left, 0);
  EXPECT_EQ(text.top, -mono->ascent());
  EXPECT_EQ(text.mask.width, mono->textWidth("Hi"));
  EXPECT_EQ(text.mask.alpha.size(), static_cast<std::size_t>(text.mask.width) * text.mask.height);
  // A blank has an advance but no ink, so the mask is empty instead of being a box of zeros as
  // wide as the advance.
  const kit::RenderedText none = mono->render("\x01 ");
  EXPECT_EQ(none.mask.width, 0);
  EXPECT_TRUE(none.mask.alpha.empty());
}

// Fonts are opened once per description, however often a board sets them.
class CountingPlatform : public kit::Platform {
 public:
  class Window : public kit::PlatformWindow {
   public:
    void present(const kit::Image&, const kit::PixelRect&) override {}
    void setTitle(const std::string&) override {}
    void discardPendingInput() override {}

   protected:
    // No test here waits for input, so a default event is enough.
    kit::WindowEvent waitEvent(int) override { return {}; }
  };
  std::unique_ptr<kit::PlatformWindow> openWindow(int, int, const std::string&) override {
    return std::make_unique<Window>();
  }
  std::unique_ptr<kit::FontFace> openFont(const kit::FontRequest& request) override {
    // Recorded before the font is opened, so the list holds the requests in the order in which
    // they arrive, and the fonts are still real ones.
    requests.push_back(request);
    return kit::openSystemFont(request);
  }
  void showErrorBox(const std::string&, const std::string&) override {}
  std::vector<kit::FontRequest> requests;
};

TEST(FontCacheTest, OpensEachDescriptionOnce) {
  auto counting = std::make_unique<CountingPlatform>();
  // The reference is taken before the pointer is moved away, as counting is empty afterwards. It
  // can be used for as long as the installed platform lives.
  CountingPlatform& platform = *counting;
  kit::installPlatform(std::move(counting));
  {
    // The inner block ends the window's life while the platform is still installed.
    kit::GraphicsWindow window(40, 30);
    // Nine calls lead to two requests: Bold-20 and Italic-12 are opened in the first round and
    // reused in the others, and Bold-0 asks for no font at all.
    for (int i = 0; i < 3; i++) {
      window.setFont("Courier-Bold-20");
      window.setFont("Courier-Italic-12");
      window.setFont("Courier-Bold-0");
    }
    // The last call of the loop chose size 0, so the ascent is 0 although two real fonts are open.
    // Going back to Bold-20 must work without a third request.
    EXPECT_EQ(window.fontAscent(), 0);
    window.setFont("Courier-Bold-20");
    EXPECT_GT(window.fontAscent(), 0);
  }
  // ASSERT, because the lines below index both elements.
  ASSERT_EQ(platform.requests.size(), 2u);
  EXPECT_EQ(platform.requests[0].family, "Courier");
  EXPECT_TRUE(platform.requests[0].bold);
  EXPECT_FALSE(platform.requests[0].italic);
  EXPECT_EQ(platform.requests[0].pixelSize, 20);
  EXPECT_FALSE(platform.requests[1].bold);
  EXPECT_TRUE(platform.requests[1].italic);
  EXPECT_EQ(platform.requests[1].pixelSize, 12);
  // This comes last because the checks above still read from the installed platform.
  kit::installPlatform(nullptr);
}

}  // namespace
