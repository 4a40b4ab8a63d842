// The browser platform itself, in the browser: its font against the desktop's metrics, its
// coverage masks, and its waits, which must never end before their deadline.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "kit/backend.h"
#include "kit/error.h"
#include "kit/graphics_window.h"
#include "kit/system_font.h"

namespace {

using Clock = std::chrono::steady_clock;

kit::FontRequest courierBold(int pixels) {
  kit::FontRequest request;
  request.family = "Courier";
  request.bold = true;
  request.pixelSize = pixels;
  return request;
}

// Liberation Mono, which Chromium finds for Courier New: an advance of 1229/2048 of the size
// and an ascent of 1705/2048, rounded as the desktop's rasterizer rounds them.
TEST(WebFontTest, MeasuresAsTheDesktopFaceAtEverySize) {
  for (const int pixels : {8, 12, 17, 32, 47, 64}) {
    SCOPED_TRACE(pixels);
    const std::unique_ptr<kit::FontFace> face = kit::openSystemFont(courierBold(pixels));
    const int advance = static_cast<int>(std::lround(pixels * 1229.0 / 2048));
    EXPECT_EQ(face->textWidth("X"), advance);
    EXPECT_EQ(face->textWidth("XL I"), 4 * advance);
    EXPECT_EQ(face->ascent(), static_cast<int>(std::ceil(pixels * 1705.0 / 2048)));
  }
}

TEST(WebFontTest, CoverageSitsOnTheBaselineAndRepeatsAtEachAdvance) {
  const std::unique_ptr<kit::FontFace> face = kit::openSystemFont(courierBold(32));
  const kit::RenderedText one = face->render("I");
  ASSERT_GT(one.mask.width, 0);
  ASSERT_EQ(one.mask.alpha.size(), static_cast<std::size_t>(one.mask.width * one.mask.height));
  EXPECT_EQ(one.top, -face->ascent());
  EXPECT_EQ(one.left, 0);
  EXPECT_EQ(*std::max_element(one.mask.alpha.begin(), one.mask.alpha.end()), 255);

  // Two characters: the second's coverage is the first's, one advance to the right (a narrow
  // letter, so that their edges do not overlap).
  const kit::RenderedText two = face->render("II");
  ASSERT_EQ(two.top, one.top);
  ASSERT_EQ(two.mask.height, one.mask.height);
  const int advance = face->textWidth("I");
  for (int y = 0; y < one.mask.height; y++) {
    for (int x = 0; x < one.mask.width; x++) {
      const auto at = [](const kit::CoverageMask& m, int mx, int my) {
        return mx >= 0 && mx < m.width ? m.alpha[static_cast<std::size_t>(my * m.width + mx)] : 0;
      };
      ASSERT_EQ(at(two.mask, x + advance - two.left, y), at(one.mask, x, y))
          << "at (" << x << ", " << y << ")";
    }
  }
}

TEST(WebFontTest, BlanksAndControlsLeaveNoCoverage) {
  const std::unique_ptr<kit::FontFace> face = kit::openSystemFont(courierBold(32));
  for (const std::string& text :
       {std::string(" "), std::string("\xA0"), std::string("\t\x01\x85")}) {
    const kit::RenderedText rendered = face->render(text);
    EXPECT_TRUE(std::all_of(rendered.mask.alpha.begin(), rendered.mask.alpha.end(),
                            [](auto a) { return a == 0; }));
  }
}

TEST(WebFontTest, RefusesASizeOfNothing) {
  EXPECT_THROW(kit::openSystemFont(courierBold(0)), kit::ErrorException);
}

// Pauses on the page's own platform: each lasts at least its length.
TEST(WebWindowTest, PausesNeverEndEarly) {
  kit::WindowOptions options;
  kit::GraphicsWindow window(100, 80, options);
  for (const double ms : {0.0, 1.0, 3.0, 20.0, 20.0, 20.0, 45.0}) {
    SCOPED_TRACE(ms);
    const Clock::time_point start = Clock::now();
    window.pause(ms);
    const double lasted = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    EXPECT_GE(lasted, ms);
  }
}

TEST(WebWindowTest, TheDesktopScaleIsTheDevicePixelRatio) {
  // The page is opened with a device pixel ratio of 1.
  EXPECT_EQ(kit::platform().desktopScale(), 1);
}

}  // namespace
