// The real Windows platform, in the display of the Wine session that runs the tests: the
// window opens, shows the image, pauses for at least the time asked, takes a new title, and
// closes again, more than once in a process.
#include <gtest/gtest.h>

#include <chrono>

#include "kit/backend.h"
#include "kit/graphics_window.h"

namespace {

class Win32WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { kit::installPlatform(nullptr); }
};

TEST_F(Win32WindowTest, OpensShowsAndPausesAtLeastTheTimeAsked) {
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    kit::GraphicsWindow window(64.4, 47.6);
    window.setColor("#2222aa");
    window.fillRectangle(4, 4, 20, 10);
    window.setFont("Courier-Bold-16");
    window.setColor("Black");
    window.drawText("XIV", 4, 40);
    EXPECT_EQ(window.fontAscent(), 14);
    // A title's time is part of the pause after it, so that pause is timed from the title.
    auto start = std::chrono::steady_clock::now();
    window.setTitle("Quillo - round " + std::to_string(round));
    for (const int milliseconds : {30, 1, 0}) {
      window.pause(milliseconds);
      EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(milliseconds));
      start = std::chrono::steady_clock::now();
    }
  }
}

TEST_F(Win32WindowTest, AScaledPauseStillLastsItsScaledLength) {
  kit::WindowOptions half;
  half.pauseScale = 0.5;
  kit::GraphicsWindow window(20, 10, half);
  const auto start = std::chrono::steady_clock::now();
  window.pause(41);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

}  // namespace
