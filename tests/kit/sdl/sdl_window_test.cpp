// The real SDL platform under SDL's dummy video driver, which needs no display: the window
// opens, shows the image, pauses for at least the time asked, and closes again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "kit/backend.h"
#include "kit/error.h"
#include "kit/graphics_window.h"
#include "test_support.h"

namespace {

// Opens windows through the SDL backend and checks their rounded size, their pauses and the error
// when none can open. The fixture chooses the dummy driver through the environment, so that must
// be set before a window is created. The failing test puts its own settings over the fixture's for
// its duration.
class SdlWindowTest : public ::testing::Test {
 protected:
  // Drops any platform an earlier test installed, so that windows open through the program's own.
  void SetUp() override { kit::installPlatform(nullptr); }

  // A member, so it is constructed before SetUp and the test body run.
  ScopedEnv driver{"SDL_VIDEODRIVER", "dummy"};
};

TEST_F(SdlWindowTest, OpensShowsAndPausesAtLeastTheTimeAsked) {
  for (int round = 0; round < 2; round++) {
    // Twice, so that closing the last window and opening another works as well.
    SCOPED_TRACE(round);
    // Fractional sizes go to the nearest pixel: 64.4 gives 64 and 47.6 gives 48.
    kit::GraphicsWindow window(64.4, 47.6);
    window.setColor("#2222aa");
    window.fillRectangle(4, 4, 20, 10);
    window.setFont("Courier-Bold-16");
    window.setColor("Black");
    window.drawText("XIV", 4, 40);
    EXPECT_EQ(window.fontAscent(), 14);
    // A steady clock, so a change of the system time cannot distort the measurement.
    const auto start = std::chrono::steady_clock::now();
    window.pause(30);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(30));
    window.pause(0);
    EXPECT_EQ(window.image().width(), 64);
    EXPECT_EQ(window.image().height(), 48);
  }
}

TEST_F(SdlWindowTest, AScaledPauseStillLastsItsScaledLength) {
  kit::WindowOptions half;
  half.pauseScale = 0.5;
  kit::GraphicsWindow window(20, 10, half);
  const auto start = std::chrono::steady_clock::now();
  // Half of 41 ms is 20.5 ms; the check asks for the whole 20.
  window.pause(41);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST_F(SdlWindowTest, NamesTheCauseWhenNoWindowCanOpen) {
  const ScopedEnv bogus("SDL_VIDEODRIVER", "no-such-driver");
  const ScopedEnv x11("DISPLAY", std::nullopt);
  const ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  try {
    kit::GraphicsWindow window(20, 10);
    FAIL() << "the window opened";
  } catch (const kit::ErrorException& error) {
    const std::string& message = error.message();
    const std::string prefix = "Cannot open the graphics window: ";
    const std::string hint = " (no display is available; is DISPLAY set?)";
    // Searching backwards from position 0 can match only there, so this tests how the message
    // starts.
    EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
    // Strictly longer, so some cause stands between prefix and hint; it also keeps the subtraction
    // below from wrapping around.
    ASSERT_GT(message.size(), prefix.size() + hint.size()) << message;
    EXPECT_EQ(message.substr(message.size() - hint.size()), hint) << message;
  }
}

}  // namespace
