// The graphics window on the headless platform: drawing into the image, what each wait
// shows, how long it asks to wait, and how it answers events.
#include "kit/graphics_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "kit/error.h"
#include "kit/headless_platform.h"
#include "test_support.h"

namespace {

const kit::Rgb WHITE{255, 255, 255};
const kit::Rgb BLACK{0, 0, 0};

bool samePixels(const kit::Image& a, const kit::Image& b) {
  return a.width() == b.width() && a.height() == b.height() &&
         std::equal(a.data(), a.data() + a.width() * a.height(), b.data());
}

bool allWhite(const kit::Image& image) {
  return std::all_of(image.data(), image.data() + image.width() * image.height(),
                     [](std::uint32_t word) { return word == 0x00ffffffu; });
}

const kit::WindowEvent PRESS{kit::WindowEvent::MOUSE_PRESSED, 3, 4};
const kit::WindowEvent RELEASE{kit::WindowEvent::MOUSE_RELEASED, 3, 4};
const kit::WindowEvent EXPOSED{kit::WindowEvent::EXPOSED};
const kit::WindowEvent CLOSE{kit::WindowEvent::CLOSE_REQUESTED};
const kit::WindowEvent OTHER{kit::WindowEvent::OTHER};

class GraphicsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { log = &kit::installHeadlessPlatform(); }
  void TearDown() override { kit::installPlatform(nullptr); }

  std::vector<kit::WindowEvent::Kind> remainingScript() const {
    std::vector<kit::WindowEvent::Kind> kinds;
    for (const kit::WindowEvent& event : log->script)
      kinds.push_back(event.kind);
    return kinds;
  }

  ScopedEnv scale{"QUILLO_PAUSE_SCALE", std::nullopt};
  kit::HeadlessLog* log = nullptr;
};

TEST_F(GraphicsWindowTest, OpensWhiteAndWholePixelsAndClosesWithTheObject) {
  {
    kit::GraphicsWindow window(29.6, 20.4);
    EXPECT_EQ(window.image().width(), 30);
    EXPECT_EQ(window.image().height(), 20);
    EXPECT_TRUE(allWhite(window.image()));
    EXPECT_EQ(log->windowsOpened, 1);
    EXPECT_EQ(log->windowsClosed, 0);
    // It shows at once, still empty.
    EXPECT_EQ(log->presents, 1);
    ASSERT_NE(log->lastShown, nullptr);
    EXPECT_TRUE(allWhite(*log->lastShown));
  }
  EXPECT_EQ(log->windowsClosed, 1);
}

TEST_F(GraphicsWindowTest, RefusesADrawingAreaOfNoPixels) {
  expectError([] { kit::GraphicsWindow(0.4, 10); },
              "GraphicsWindow: the drawing area must be at least one pixel wide and high, not "
              "0.4 x 10");
  EXPECT_EQ(log->windowsOpened, 0);
}

TEST_F(GraphicsWindowTest, DrawsRectanglesInTheCurrentColourAndErases) {
  kit::GraphicsWindow window(8, 5);
  // Black until a colour is set.
  window.fillRectangle(0.6, 0.4, 1, 1);
  EXPECT_EQ(window.image().pixel(1, 0), BLACK);
  window.setColor("#2222aa");
  window.fillRectangle(2.5, 1.5, 3, 2);  // columns 3..5, rows 2..3
  window.setColor("Gray");
  window.outlineRectangle(2.5, 1.5, 3, 2);
  window.setColor("#ff4444");
  window.fillRectangle(6, 0, 1, 1);
  const kit::Rgb BLUE{0x22, 0x22, 0xaa}, GRAY{153, 153, 153}, RED{255, 0x44, 0x44};
  EXPECT_EQ(window.image().pixel(3, 2), GRAY);
  EXPECT_EQ(window.image().pixel(5, 3), GRAY);
  EXPECT_EQ(window.image().pixel(6, 2), WHITE);
  EXPECT_EQ(window.image().pixel(2, 2), WHITE);
  EXPECT_EQ(window.image().pixel(6, 0), RED);
  // The outline's inside keeps the fill: a 3 x 2 area has none, a wider one does.
  window.setColor("#2222aa");
  window.fillRectangle(0, 0, 8, 5);
  window.setColor("Black");
  window.outlineRectangle(0, 0, 8, 5);
  EXPECT_EQ(window.image().pixel(0, 0), BLACK);
  EXPECT_EQ(window.image().pixel(7, 4), BLACK);
  EXPECT_EQ(window.image().pixel(1, 1), BLUE);
  EXPECT_EQ(window.image().pixel(6, 3), BLUE);
  window.erase();
  EXPECT_TRUE(allWhite(window.image()));
}

TEST_F(GraphicsWindowTest, ABadColourRaisesAndLeavesTheColour) {
  kit::GraphicsWindow window(4, 3);
  window.setColor("Gray");
  expectError([&] { window.setColor("Purplish"); }, "setColor: unknown colour \"Purplish\"");
  window.fillRectangle(0, 0, 1, 1);
  EXPECT_EQ(window.image().pixel(0, 0), (kit::Rgb{153, 153, 153}));
}

TEST_F(GraphicsWindowTest, PauseShowsTheImageFirstAndAsksForTheScaledLength) {
  struct Case {
    std::optional<std::string> scale;
    double milliseconds;
    double recorded;
  };
  const Case cases[] = {
      {std::nullopt, 20, 20}, {"", 100, 100},    {"1", 19.9, 19}, {"0.25", 20, 5},
      {"0.25", 30, 7},        {"2", 1000, 2000}, {"0", 1000, 0},  {std::nullopt, 0.7, 0},
      {std::nullopt, -5, 0},  {"3", -5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "scale " << c.scale.value_or("(unset)") << ", pause " << c.milliseconds);
    log = &kit::installHeadlessPlatform();
    const ScopedEnv setting("QUILLO_PAUSE_SCALE", c.scale);
    kit::GraphicsWindow window(6, 4);
    window.setColor("#44aa44");
    window.fillRectangle(1, 1, 2, 2);
    window.pause(c.milliseconds);
    EXPECT_EQ(log->presents, 2);
    ASSERT_NE(log->lastShown, nullptr);
    EXPECT_TRUE(samePixels(*log->lastShown, window.image()));
    EXPECT_EQ(log->pauses, std::vector<double>{c.recorded});
  }
}

TEST_F(GraphicsWindowTest, PauseScaleIsOneWhenUnsetOrEmpty) {
  for (const std::optional<std::string>& value :
       {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    const ScopedEnv setting("QUILLO_PAUSE_SCALE", value);
    EXPECT_EQ(kit::pauseScaleFromEnvironment(), 1);
  }
  const ScopedEnv setting("QUILLO_PAUSE_SCALE", "0.125");
  EXPECT_EQ(kit::pauseScaleFromEnvironment(), 0.125);
}

TEST_F(GraphicsWindowTest, RefusesABadPauseScale) {
  const char* const bad[] = {"abc", "-1", "-0.5", "1x", " 1", "1 ", "inf", "nan", "+2", ".", "0,5"};
  for (const char* value : bad) {
    SCOPED_TRACE(value);
    const ScopedEnv setting("QUILLO_PAUSE_SCALE", value);
    const std::string message =
        std::string("QUILLO_PAUSE_SCALE must be a non-negative number, not \"") + value + "\"";
    expectError([] { kit::pauseScaleFromEnvironment(); }, message);
    // The window reads it when it opens, so a bad value stops it before anything shows.
    expectError([] { kit::GraphicsWindow(5, 5); }, message);
  }
  EXPECT_EQ(log->windowsOpened, 0);
}

TEST_F(GraphicsWindowTest, PauseShowsAgainOnExposureAndIgnoresInput) {
  kit::GraphicsWindow window(6, 4);
  log->script = {EXPOSED, PRESS, OTHER, RELEASE, EXPOSED};
  window.pause(20);
  EXPECT_TRUE(log->script.empty());
  EXPECT_EQ(log->presents, 1 + 1 + 2);
  EXPECT_EQ(log->pauses, std::vector<double>{20});
}

TEST_F(GraphicsWindowTest, PauseEndsTheRunWhenTheWindowIsClosed) {
  for (const char* value : {"1", "0"}) {
    SCOPED_TRACE(value);
    log = &kit::installHeadlessPlatform();
    const ScopedEnv setting("QUILLO_PAUSE_SCALE", value);
    kit::GraphicsWindow window(6, 4);
    log->script = {OTHER, CLOSE, EXPOSED};
    EXPECT_THROW(window.pause(20), kit::WindowClosed);
    EXPECT_EQ(remainingScript(), std::vector<kit::WindowEvent::Kind>{kit::WindowEvent::EXPOSED});
    EXPECT_TRUE(log->pauses.empty());
  }
}

TEST_F(GraphicsWindowTest, WaitForClickEndsOnAPressThenARelease) {
  kit::GraphicsWindow window(6, 4);
  window.fillRectangle(0, 0, 3, 3);
  log->script = {PRESS, RELEASE, EXPOSED};
  window.waitForClick();
  EXPECT_EQ(remainingScript(), std::vector<kit::WindowEvent::Kind>{kit::WindowEvent::EXPOSED});
  EXPECT_EQ(log->presents, 2);
  EXPECT_TRUE(samePixels(*log->lastShown, window.image()));
  EXPECT_TRUE(log->pauses.empty());
}

TEST_F(GraphicsWindowTest, WaitForClickIgnoresALoneReleaseAndOtherInput) {
  kit::GraphicsWindow window(6, 4);
  log->script = {RELEASE, OTHER, RELEASE, PRESS, OTHER, OTHER, RELEASE, OTHER};
  window.waitForClick();
  EXPECT_EQ(remainingScript(), std::vector<kit::WindowEvent::Kind>{kit::WindowEvent::OTHER});
  EXPECT_EQ(log->presents, 2);
}

TEST_F(GraphicsWindowTest, WaitForClickShowsAgainOnExposure) {
  kit::GraphicsWindow window(6, 4);
  log->script = {EXPOSED, PRESS, EXPOSED, RELEASE};
  window.waitForClick();
  EXPECT_TRUE(log->script.empty());
  EXPECT_EQ(log->presents, 1 + 1 + 2);
}

TEST_F(GraphicsWindowTest, WaitForClickEndsTheRunWhenTheWindowIsClosed) {
  kit::GraphicsWindow window(6, 4);
  log->script = {PRESS, CLOSE, RELEASE};
  EXPECT_THROW(window.waitForClick(), kit::WindowClosed);
  EXPECT_EQ(remainingScript(),
            std::vector<kit::WindowEvent::Kind>{kit::WindowEvent::MOUSE_RELEASED});
}

TEST_F(GraphicsWindowTest, AHeadlessWaitWithNothingToComeRaises) {
  kit::GraphicsWindow window(6, 4);
  log->script = {RELEASE, PRESS};
  expectError([&] { window.waitForClick(); },
              "headless window: waiting for an event that will never come");
}

TEST_F(GraphicsWindowTest, HeadlessErrorBoxesAreRecorded) {
  kit::platform().showErrorBox("Error!", "Error: something failed");
  kit::platform().showErrorBox("Other", "");
  EXPECT_EQ(log->errorBoxes,
            (std::vector<std::string>{"Error!|Error: something failed", "Other|"}));
}

TEST_F(GraphicsWindowTest, InstallingReplacesThePlatform) {
  kit::HeadlessLog& first = *log;
  kit::HeadlessLog& second = kit::installHeadlessPlatform();
  { kit::GraphicsWindow window(3, 3); }
  EXPECT_EQ(second.windowsOpened, 1);
  EXPECT_NE(&first, &second);
  log = &second;
}

}  // namespace
