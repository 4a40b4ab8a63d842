// The Windows fonts through GDI: Courier New bold measures as the Linux build's Liberation Mono
// Bold does at every size, characters land where the pen puts them, and blanks and control
// characters leave no coverage. Under Wine, Courier New is Liberation Mono itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "kit/backend.h"
#include "kit/graphics_window.h"
#include "kit/headless/headless_platform.h"
#include "kit/system_font.h"

namespace {

const kit::Rgb WHITE{255, 255, 255};
const kit::Rgb BLACK{0, 0, 0};

TEST(GdiFontTest, CourierBoldHasTheLinuxMetricsAtEverySize) {
  // (pixels per em, ascent, advance) as FreeType gives them for the same face on Linux.
  struct Case {
    int size, ascent, advance;
  };
  for (const Case& c : {Case{10, 9, 6}, Case{16, 14, 10}, Case{24, 20, 14}, Case{32, 27, 19},
                        Case{40, 34, 24}, Case{46, 39, 28}}) {
    SCOPED_TRACE(c.size);
    const std::unique_ptr<kit::FontFace> face =
        kit::openSystemFont({"Courier", true, false, c.size});
    EXPECT_EQ(face->ascent(), c.ascent);
    EXPECT_EQ(face->textWidth("W"), c.advance);
    EXPECT_EQ(face->textWidth("XIV"), 3 * c.advance);
    EXPECT_EQ(face->textWidth("\xC1\xE9"), 2 * c.advance);  // Latin-1, not the code page of the day
  }
}

TEST(GdiFontTest, ACharacterIsDrawnWhereThePenPutsIt) {
  kit::installHeadlessPlatform();
  {
    kit::GraphicsWindow window(80, 60);
    window.setFont("Courier-Bold-32");
    window.setColor("Black");
    window.drawText("I", 20, 40);
    int left = 80, right = -1, top = 60, bottom = -1;
    bool black = false;
    for (int y = 0; y < 60; y++) {
      for (int x = 0; x < 80; x++) {
        const kit::Rgb pixel = window.image().pixel(x, y);
        if (pixel == WHITE)
          continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        black = black || pixel == BLACK;
      }
    }
    ASSERT_TRUE(black) << "no solid ink";
    // The capital stands on the baseline (row 40), centred in its advance of 19 from x 20,
    // and rises by the face's cap height, 21 pixels at 32.
    EXPECT_EQ(bottom, 39);
    EXPECT_NEAR((left + right + 1) / 2.0, 20 + 19 / 2.0, 1.0);
    EXPECT_NEAR(top, 40 - 21, 1);
  }
  kit::installPlatform(nullptr);
}

TEST(GdiFontTest, BlanksAndControlCharactersLeaveNoCoverage) {
  const std::unique_ptr<kit::FontFace> face = kit::openSystemFont({"Courier", true, false, 32});
  for (const std::string& text : {std::string(" "), std::string("\xA0"), std::string("\t"),
                                  std::string("\x01\x1F\x7F"), std::string("\x85\x9F")}) {
    SCOPED_TRACE(testing::PrintToString(text));
    const kit::RenderedText rendered = face->render(text);
    EXPECT_TRUE(std::all_of(rendered.mask.alpha.begin(), rendered.mask.alpha.end(),
                            [](std::uint8_t alpha) { return alpha == 0; }));
  }
  EXPECT_EQ(face->textWidth("\x01\x1F\x7F\x85"), 0);
  EXPECT_EQ(face->textWidth(" \xA0"), 2 * 19);
  // Ink between blanks keeps its place.
  const kit::RenderedText spaced = face->render(" I ");
  EXPECT_EQ(spaced.mask.width, 3 * 19);
  int inkLeft = spaced.mask.width;
  for (int y = 0; y < spaced.mask.height; y++) {
    for (int x = 0; x < spaced.mask.width; x++) {
      if (spaced.mask.alpha[static_cast<std::size_t>(y * spaced.mask.width + x)] != 0)
        inkLeft = std::min(inkLeft, x);
    }
  }
  EXPECT_GE(inkLeft, 19);
  EXPECT_LT(inkLeft, 2 * 19);
}

TEST(GdiFontTest, OtherFamiliesAreTakenAsTheSystemFindsThem) {
  const std::unique_ptr<kit::FontFace> serif =
      kit::openSystemFont({"Liberation Serif", false, false, 20});
  EXPECT_LT(serif->textWidth("i"), serif->textWidth("W"));
}

}  // namespace
