// What every backend must do, checked on the one this test program is built with: SDL under
// its dummy video driver, Windows in the display of the Wine session, the browser on the test
// page. A real window opens at its size in pixels, draws, takes a title, closes and opens again;
// its pauses, scaled ones too, never end before their time; the system font measures as the
// desktop's face does and covers only where there is ink; the desktop scale is the session's;
// and where no window can open, the report says why. What differs from backend to backend is
// in its adapter (backend_contract.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "backend_contract.h"
#include "kit/backend.h"
#include "kit/error.h"
#include "kit/graphics_window.h"
#include "kit/platform.h"
#include "kit/system_font.h"
#include "support/scoped_env.h"

namespace {

using Clock = std::chrono::steady_clock;

// An adapter's settings, each held for as long as this object lives.
class ScopedSettings {
 public:
  explicit ScopedSettings(const std::vector<contract::Setting>& settings) {
    for (const contract::Setting& setting : settings)
      held_.push_back(std::make_unique<ScopedEnv>(setting.name, setting.value));
  }

 private:
  std::vector<std::unique_ptr<ScopedEnv>> held_;
};

// On the build's own platform, in a session where it can open windows.
class BackendWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { kit::installPlatform(nullptr); }

  const ScopedSettings forWindows{contract::backendAdapter().forWindows};
};

TEST_F(BackendWindowTest, OpensShowsAndPausesAtLeastTheTimeAsked) {
  for (int round = 0; round < 2; round++) {
    // Twice, so that closing the last window and opening another works as well.
    SCOPED_TRACE(round);
    kit::GraphicsWindow window(64.4, 47.6);
    window.setColor("#2222aa");
    window.fillRectangle(4, 4, 20, 10);
    window.setFont("Courier-Bold-16");
    window.setColor("Black");
    window.drawText("XIV", 4, 40);
    EXPECT_EQ(window.fontAscent(), 14);
    // A title's time is part of the pause after it, so that pause is timed from the title.
    auto start = Clock::now();
    window.setTitle("Quillo - round " + std::to_string(round));
    for (const int milliseconds : {30, 1, 0}) {
      SCOPED_TRACE(milliseconds);
      window.pause(milliseconds);
      EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(milliseconds));
      start = Clock::now();
    }
    EXPECT_EQ(window.image().width(), 64);
    EXPECT_EQ(window.image().height(), 48);
  }
}

TEST_F(BackendWindowTest, PausesNeverEndEarly) {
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

TEST_F(BackendWindowTest, AScaledPauseStillLastsItsScaledLength) {
  kit::WindowOptions half;
  half.pauseScale = 0.5;
  kit::GraphicsWindow window(20, 10, half);
  const auto start = Clock::now();
  window.pause(41);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20));
}

TEST_F(BackendWindowTest, TheDesktopScaleIsTheSessions) {
  const contract::BackendAdapter& backend = contract::backendAdapter();
  const ScopedSettings scale(backend.forDesktopScale);
  EXPECT_EQ(kit::platform().desktopScale(), backend.desktopScale);
}

TEST_F(BackendWindowTest, NamesTheCauseWhenNoWindowCanOpen) {
  const contract::BackendAdapter& backend = contract::backendAdapter();
  if (!backend.withoutWindows)
    GTEST_SKIP() << "this session cannot be kept from opening a window";
  const ScopedSettings noWindows(*backend.withoutWindows);
  try {
    kit::GraphicsWindow window(20, 10);
    FAIL() << "the window opened";
  } catch (const kit::ErrorException& error) {
    const std::string& message = error.message();
    const std::string prefix = "Cannot open the graphics window: ";
    const std::string& hint = backend.noWindowHint;
    EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
    ASSERT_GT(message.size(), prefix.size() + hint.size()) << message;
    EXPECT_EQ(message.substr(message.size() - hint.size()), hint) << message;
  }
}

kit::FontRequest courierBold(int pixels) {
  kit::FontRequest request;
  request.family = "Courier";
  request.bold = true;
  request.pixelSize = pixels;
  return request;
}

// Liberation Mono, which every backend finds for Courier New: an advance of 1229/2048 of the
// size and an ascent of 1705/2048, rounded as the desktop's rasterizer rounds them.
TEST(BackendFontTest, MeasuresAsTheDesktopFaceAtEverySize) {
  for (const int pixels : {8, 12, 17, 32, 47, 64}) {
    SCOPED_TRACE(pixels);
    const std::unique_ptr<kit::FontFace> face = kit::openSystemFont(courierBold(pixels));
    const int advance = static_cast<int>(std::lround(pixels * 1229.0 / 2048));
    EXPECT_EQ(face->textWidth("X"), advance);
    EXPECT_EQ(face->textWidth("XL I"), 4 * advance);
    EXPECT_EQ(face->ascent(), static_cast<int>(std::ceil(pixels * 1705.0 / 2048)));
  }
}

TEST(BackendFontTest, CoverageSitsOnTheBaselineAndRepeatsAtEachAdvance) {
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

TEST(BackendFontTest, BlanksAndControlsLeaveNoCoverage) {
  const std::unique_ptr<kit::FontFace> face = kit::openSystemFont(courierBold(32));
  for (const std::string& text :
       {std::string(" "), std::string("\xA0"), std::string("\t\x01\x85")}) {
    SCOPED_TRACE(testing::PrintToString(text));
    const kit::RenderedText rendered = face->render(text);
    EXPECT_TRUE(std::all_of(rendered.mask.alpha.begin(), rendered.mask.alpha.end(),
                            [](auto a) { return a == 0; }));
  }
}

TEST(BackendFontTest, RefusesASizeOfNothing) {
  EXPECT_THROW(kit::openSystemFont(courierBold(0)), kit::ErrorException);
}

}  // namespace
