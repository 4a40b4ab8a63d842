// The graphics window on the headless platform: drawing into the image, what each wait
// shows, how long it asks to wait, and how it answers events.
#include "kit/graphics_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/error.h"
#include "kit/headless/headless_platform.h"
#include "kit/system_font.h"
#include "support/expect_error.h"
#include "support/images.h"
#include "support/window_events.h"

namespace {

const kit::Rgb WHITE{255, 255, 255};
const kit::Rgb BLACK{0, 0, 0};

// Reads the pixels as one run of width times height words, so it relies on rows without padding.
// Each word is compared whole, which requires its top byte to be zero.
bool allWhite(const kit::Image& image) {
  return std::all_of(image.data(), image.data() + image.width() * image.height(),
                     [](std::uint32_t word) { return word == 0x00ffffffu; });
}

const kit::WindowEvent PRESS{kit::WindowEvent::MOUSE_PRESSED, 3, 4};
const kit::WindowEvent RELEASE{kit::WindowEvent::MOUSE_RELEASED, 3, 4};
const kit::WindowEvent EXPOSED{kit::WindowEvent::EXPOSED};
const kit::WindowEvent CLOSE{kit::WindowEvent::CLOSE_REQUESTED};
const kit::WindowEvent OTHER{kit::WindowEvent::OTHER};

// The log works in both directions: tests put events into its script and read back what the window
// asked of the platform. Installing again brings a new log, so tests that loop over cases must
// assign log each time or they would read the old one.
class GraphicsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { log = &kit::installHeadlessPlatform(); }
  // Takes the platform away again, so no test can lean on the one before it.
  void TearDown() override { kit::installPlatform(nullptr); }

  // Lists the events not yet taken. Waits consume the script from the front, so what remains shows
  // exactly where a wait stopped.
  std::vector<kit::WindowEvent::Kind> remainingScript() const {
    std::vector<kit::WindowEvent::Kind> kinds;
    for (const kit::WindowEvent& event : log->script)
      kinds.push_back(event.kind);
    return kinds;
  }

  kit::HeadlessLog* log = nullptr;
};

TEST_F(GraphicsWindowTest, OpensWhiteAndWholePixelsAndClosesWithTheObject) {
  {
    // Sizes round to the nearest pixel, 29.6 to 30 and 20.4 to 20. The inner block ends the
    // window's life before the last check, which counts the closing.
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
  // A width of 0.4 rounds to 0 pixels. The message reports the size as asked for, not as rounded.
  expectError([] { kit::GraphicsWindow(0.4, 10); },
              "GraphicsWindow: the drawing area must be at least one pixel wide and high, not "
              "0.4 x 10");
  EXPECT_EQ(log->windowsOpened, 0);
}

TEST_F(GraphicsWindowTest, DrawsRectanglesInTheCurrentColourAndErases) {
  kit::GraphicsWindow window(8, 5);
  // Black until a colour is set.
  window.fillRectangle(0.6, 0.4, 1, 1);
  // Edges are rounded, not sizes: left 0.6 goes to 1 and right 1.6 to 2, top 0.4 to 0 and bottom
  // 1.4 to 1, leaving this one pixel.
  EXPECT_EQ(window.image().pixel(1, 0), BLACK);
  window.setColor("#2222aa");
  window.fillRectangle(2.5, 1.5, 3, 2);  // columns 3..5, rows 2..3
  window.setColor("Gray");
  window.outlineRectangle(2.5, 1.5, 3, 2);
  window.setColor("#ff4444");
  window.fillRectangle(6, 0, 1, 1);
  const kit::Rgb BLUE{0x22, 0x22, 0xaa}, GRAY{153, 153, 153}, RED{255, 0x44, 0x44};
  // The outline has the same edges as the fill, and an area 3 wide and 2 high is all border, so no
  // blue is left in it.
  EXPECT_EQ(window.image().pixel(3, 2), GRAY);
  EXPECT_EQ(window.image().pixel(5, 3), GRAY);
  // These two pixels lie just outside the rectangle's columns 3 to 5 and must stay untouched.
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

// At a zoom an outline is one window unit wide, to the nearest whole pixel and never less than
// one, and lies inside the rectangle's pixels as they are placed at that zoom.
TEST_F(GraphicsWindowTest, AnOutlineIsOneUnitWideAtEveryZoom) {
  struct Case {
    double zoom;
    int lineWidth;
    std::vector<std::string> picture;  // of outlineRectangle(0.8, 0.6, 4, 3) in a 6 x 4 window
  };
  const Case cases[] = {
      {1, 1, {"......", ".####.", ".#..#.", ".####."}},
      {0.5, 1, {"##.", "##."}},
      {1.25, 1, {"........", ".#####..", ".#...#..", ".#...#..", ".#####.."}},
      {2,
       2,
       {"............", "..########..", "..########..", "..##....##..", "..##....##..",
        "..########..", "..########..", "............"}},
      {2.5,
       3,
       {"...............", "...............", "..##########...", "..##########...",
        "..##########...", "..###....###...", "..##########...", "..##########...",
        "..##########...", "..............."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom);
    log = &kit::installHeadlessPlatform();
    kit::WindowOptions options;
    options.zoom = c.zoom;
    kit::GraphicsWindow window(6, 4, options);
    EXPECT_EQ(window.lineWidth(), c.lineWidth);
    window.outlineRectangle(0.8, 0.6, 4, 3);
    // Turns the image into text, one character for each pixel, so a failure prints both pictures.
    std::vector<std::string> rows;
    for (int y = 0; y < window.image().height(); y++) {
      std::string row;
      for (int x = 0; x < window.image().width(); x++)
        row += window.image().pixel(x, y) == BLACK ? '#' : '.';
      rows.push_back(row);
    }
    EXPECT_EQ(rows, c.picture);
  }
  // Half way rounds up; a zoom of any size below 1.5 keeps lines of one pixel.
  for (const auto& [zoom, lineWidth] : std::vector<std::pair<double, int>>{
           {0.25, 1}, {1.49, 1}, {1.5, 2}, {1.75, 2}, {3, 3}, {3.5, 4}, {4, 4}}) {
    SCOPED_TRACE(testing::Message() << "zoom " << zoom);
    log = &kit::installHeadlessPlatform();
    kit::WindowOptions options;
    options.zoom = zoom;
    EXPECT_EQ(kit::GraphicsWindow(6, 4, options).lineWidth(), lineWidth);
  }
}

TEST_F(GraphicsWindowTest, ABadColourRaisesAndLeavesTheColour) {
  kit::GraphicsWindow window(4, 3);
  window.setColor("Gray");
  expectError([&] { window.setColor("Purplish"); }, "setColor: unknown colour \"Purplish\"");
  // Drawing after the refusal shows that Gray is still in force.
  window.fillRectangle(0, 0, 1, 1);
  EXPECT_EQ(window.image().pixel(0, 0), (kit::Rgb{153, 153, 153}));
}

TEST_F(GraphicsWindowTest, PauseShowsTheImageFirstAndAsksForTheScaledLength) {
  struct Case {
    double scale;
    double milliseconds;
    double recorded;
  };
  const Case cases[] = {
      {1, 20, 20},  {1, 100, 100}, {1, 19.9, 19}, {0.25, 20, 5}, {0.25, 30, 7.5},  {2, 1000, 2000},
      {0, 1000, 0}, {1, 0.7, 0},   {1, -5, 0},    {3, -5, 0},    {0.5, 19.9, 9.5}, {0.03, 20, 0.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", pause " << c.milliseconds);
    log = &kit::installHeadlessPlatform();
    kit::WindowOptions options;
    options.pauseScale = c.scale;
    kit::GraphicsWindow window(6, 4, options);
    window.setColor("#44aa44");
    window.fillRectangle(1, 1, 2, 2);
    window.pause(c.milliseconds);
    EXPECT_EQ(log->presents, 2);
    ASSERT_NE(log->lastShown, nullptr);
    EXPECT_TRUE(samePixels(*log->lastShown, window.image()));
    EXPECT_EQ(log->pauses, std::vector<double>{c.recorded});
  }
}

// However small the scale, a pause is the scale times its length to the microsecond, on the
// window's own clock: a 20 ms pause at 0.01 is 200 us, not a whole millisecond or nothing.
TEST_F(GraphicsWindowTest, ScaledPausesKeepTheirMicroseconds) {
  using std::chrono::microseconds;
  struct Case {
    double scale;
    // Pauses of 20, 100 and 1000 ms, and of 1 ms and 3 ms.
    std::vector<long long> lengths;
  };
  const Case cases[] = {
      {0.001, {20, 100, 1000, 1, 3}},
      {0.01, {200, 1000, 10000, 10, 30}},
      {0.5, {10000, 50000, 500000, 500, 1500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale);
    log = &kit::installHeadlessPlatform();
    kit::WindowOptions options;
    options.pauseScale = c.scale;
    kit::GraphicsWindow window(6, 4, options);
    std::vector<long long> lengths;
    std::vector<double> logged;
    for (const double ms : {20.0, 100.0, 1000.0, 1.0, 3.0}) {
      window.fillRectangle(0, 0, 1, 1);
      const kit::Clock::time_point before = window.now();
      window.pause(ms);
      lengths.push_back(std::chrono::duration_cast<microseconds>(window.now() - before).count());
      // What the window's clock moved by is what the log holds, in milliseconds.
      logged.push_back(static_cast<double>(lengths.back()) / 1000);
    }
    EXPECT_EQ(lengths, c.lengths);
    EXPECT_EQ(log->pauses, logged);
  }
}

TEST_F(GraphicsWindowTest, RefusesABadZoomOrPauseScale) {
  // NaN needs care because each ordered comparison with it is false; a test for zoom <= 0 alone
  // would let it pass.
  for (double zoom : {0.0, -1.0, std::nan(""), double(INFINITY)}) {
    SCOPED_TRACE(zoom);
    kit::WindowOptions options;
    options.zoom = zoom;
    EXPECT_THROW(kit::GraphicsWindow(5, 5, options), kit::ErrorException);
  }
  kit::WindowOptions negative;
  negative.pauseScale = -0.5;
  expectError([&] { kit::GraphicsWindow(5, 5, negative); },
              "GraphicsWindow: the pause scale must be a non-negative number, not -0.5");
  // The log is not replaced in this test, so the zero covers all the refused windows: the options
  // are checked before anything opens.
  EXPECT_EQ(log->windowsOpened, 0);
}

TEST_F(GraphicsWindowTest, PauseShowsAgainOnExposureAndIgnoresInput) {
  kit::GraphicsWindow window(6, 4);
  log->script = {EXPOSED, PRESS, OTHER, RELEASE, EXPOSED};
  window.pause(20);
  EXPECT_TRUE(log->script.empty());
  // One present for opening, one at the start of the pause and two for the exposures.
  EXPECT_EQ(log->presents, 1 + 1 + 2);
  EXPECT_EQ(log->pauses, std::vector<double>{20});
}

TEST_F(GraphicsWindowTest, PauseEndsTheRunWhenTheWindowIsClosed) {
  // At scale 0 the pause has no length, yet it must still take the waiting events, or a close
  // would go unnoticed in a run without delays.
  for (double scale : {1.0, 0.0}) {
    SCOPED_TRACE(scale);
    log = &kit::installHeadlessPlatform();
    kit::WindowOptions options;
    options.pauseScale = scale;
    kit::GraphicsWindow window(6, 4, options);
    log->script = {OTHER, CLOSE, EXPOSED};
    EXPECT_THROW(window.pause(20), kit::WindowClosed);
    EXPECT_EQ(remainingScript(), std::vector<kit::WindowEvent::Kind>{kit::WindowEvent::EXPOSED});
    // A pause cut short by the close is not recorded.
    EXPECT_TRUE(log->pauses.empty());
  }
}

TEST_F(GraphicsWindowTest, WaitForClickEndsOnAPressThenARelease) {
  kit::GraphicsWindow window(6, 4);
  window.fillRectangle(0, 0, 3, 3);
  log->script = {PRESS, RELEASE, EXPOSED};
  window.waitForClick();
  // The wait returns at the release and does not read ahead, so the exposure is left for the next
  // wait.
  EXPECT_EQ(remainingScript(), std::vector<kit::WindowEvent::Kind>{kit::WindowEvent::EXPOSED});
  EXPECT_EQ(log->presents, 2);
  EXPECT_TRUE(samePixels(*log->lastShown, window.image()));
  EXPECT_TRUE(log->pauses.empty());
}

TEST_F(GraphicsWindowTest, WaitForClickIgnoresALoneReleaseAndOtherInput) {
  kit::GraphicsWindow window(6, 4);
  // The first two releases have no press before them and count for nothing. The press stays in
  // effect through the two other events, the third release ends the wait, and the last event
  // remains.
  log->script = {RELEASE, OTHER, RELEASE, PRESS, OTHER, OTHER, RELEASE, OTHER};
  window.waitForClick();
  EXPECT_EQ(remainingScript(), std::vector<kit::WindowEvent::Kind>{kit::WindowEvent::OTHER});
  EXPECT_EQ(log->presents, 2);
}

TEST_F(GraphicsWindowTest, WaitForClickShowsAgainOnExposure) {
  kit::GraphicsWindow window(6, 4);
  // The exposure between press and release is shown but does not cancel the press.
  log->script = {EXPOSED, PRESS, EXPOSED, RELEASE};
  window.waitForClick();
  EXPECT_TRUE(log->script.empty());
  EXPECT_EQ(log->presents, 1 + 1 + 2);
}

TEST_F(GraphicsWindowTest, WaitForClickEndsTheRunWhenTheWindowIsClosed) {
  kit::GraphicsWindow window(6, 4);
  // A close ends the run even halfway through a click; the release after it is never taken.
  log->script = {PRESS, CLOSE, RELEASE};
  EXPECT_THROW(window.waitForClick(), kit::WindowClosed);
  EXPECT_EQ(remainingScript(),
            std::vector<kit::WindowEvent::Kind>{kit::WindowEvent::MOUSE_RELEASED});
}

TEST_F(GraphicsWindowTest, AHeadlessWaitWithNothingToComeRaises) {
  kit::GraphicsWindow window(6, 4);
  // In this order the events make no click, so the wait outlasts the script. The headless platform
  // then raises an error instead of hanging.
  log->script = {RELEASE, PRESS};
  expectError([&] { window.waitForClick(); },
              "headless window: waiting for an event that will never come");
}

TEST_F(GraphicsWindowTest, EachPresentIsToldTheRectangleThatChanged) {
  kit::GraphicsWindow window(20, 10);
  const kit::PixelRect whole{0, 0, 20, 10};
  ASSERT_EQ(log->changedRects, std::vector<kit::PixelRect>{whole});
  // A pause of no length still presents, so the last recorded rectangle covers what changed since
  // the present before it.
  auto changedByNextPause = [&] {
    window.pause(0);
    return log->changedRects.back();
  };
  window.setColor("#ff4444");
  window.fillRectangle(2, 2, 3, 3);
  window.fillRectangle(12, 1, 1, 1);
  // The rectangle holds left, top, right and bottom, the last two exclusive. The fills span (2, 2)
  // to (5, 5) and (12, 1) to (13, 2); their union is 2, 1, 13, 5.
  EXPECT_EQ(changedByNextPause(), (kit::PixelRect{2, 1, 13, 5}));
  // Drawn again the same: nothing changed, though the window is still presented.
  window.fillRectangle(2, 2, 3, 3);
  EXPECT_TRUE(changedByNextPause().isEmpty());
  EXPECT_EQ(log->presents, 3);
  // A large white fill changes only where red was.
  window.setColor("White");
  window.fillRectangle(0, 0, 11, 10);
  // The fill ends at column 11, so the red pixel at (12, 1) survives. It still counts when the
  // window is erased further down.
  EXPECT_EQ(changedByNextPause(), (kit::PixelRect{2, 2, 5, 5}));
  // Clipped drawing, and outlines.
  window.setColor("Black");
  window.setClip(5, 5, 3, 3);
  window.fillRectangle(0, 0, 20, 10);
  window.clearClip();
  window.outlineRectangle(15, 6, 3, 3);
  // The clip cuts the large fill to 5 to 8 both ways. The outline, drawn once the clip is cleared,
  // reaches from (15, 6) to (18, 9), and the union is 5, 5, 18, 9.
  EXPECT_EQ(changedByNextPause(), (kit::PixelRect{5, 5, 18, 9}));
  // Text changes no more than its glyph's pixels.
  window.setFont("Courier-Bold-8");
  window.drawText("X", 1, 8);
  const kit::PixelRect text = changedByNextPause();
  EXPECT_FALSE(text.isEmpty());
  // Only bounds are checked here, since the exact pixels depend on the glyph.
  EXPECT_GE(text.left, 1);
  EXPECT_LE(text.bottom, 9);
  // An exposure shows the whole image again.
  log->script = {EXPOSED};
  window.pause(0);
  EXPECT_EQ(log->changedRects.back(), whole);
  window.erase();
  // Erasing touches just the pixels that were not white: the text gives the left edge 1, the
  // remaining red pixel lies in row 1, and the outline gives 18 and 9.
  EXPECT_EQ(changedByNextPause(), (kit::PixelRect{1, 1, 18, 9}));
  ASSERT_NE(log->lastShown, nullptr);
  EXPECT_TRUE(samePixels(*log->lastShown, window.image()));
}

TEST_F(GraphicsWindowTest, KeysReachTheHandlerInBothWaits) {
  kit::GraphicsWindow window(6, 4);
  std::vector<kit::Key> keys;
  window.setKeyHandler([&](kit::Key key) {
    keys.push_back(key);
    if (key == kit::Key::Q)
      throw kit::WindowClosed{};
  });
  // A key between press and release goes to the handler and leaves the click under way, so the
  // release still ends the wait.
  log->script = {keyPress(kit::Key::SPACE), PRESS, keyPress(kit::Key::PLUS), RELEASE};
  window.waitForClick();
  log->script = {keyPress(kit::Key::ZERO)};
  window.pause(20);
  EXPECT_EQ(keys, (std::vector<kit::Key>{kit::Key::SPACE, kit::Key::PLUS, kit::Key::ZERO}));
  // Only the timed pause is recorded; the key neither shortens it nor adds another, and the click
  // wait leaves no entry.
  EXPECT_EQ(log->pauses, std::vector<double>{20});
  // A handler may end the run as a close does.
  log->script = {keyPress(kit::Key::Q), OTHER};
  EXPECT_THROW(window.pause(20), kit::WindowClosed);
  EXPECT_EQ(remainingScript(), std::vector<kit::WindowEvent::Kind>{kit::WindowEvent::OTHER});
}

TEST_F(GraphicsWindowTest, TheKeyHandlerCanEndTheClickWaitAndNothingElse) {
  kit::GraphicsWindow window(6, 4);
  // The handler runs inside the wait, so it can ask that same wait to end before any click has
  // come.
  window.setKeyHandler([&](kit::Key key) {
    if (key == kit::Key::ENTER)
      window.endClickWait();
  });
  // The wait returns at the key, leaving what follows it.
  log->script = {keyPress(kit::Key::OTHER), keyPress(kit::Key::ENTER), PRESS, RELEASE};
  window.waitForClick();
  EXPECT_EQ(remainingScript(),
            (std::vector<kit::WindowEvent::Kind>{kit::WindowEvent::MOUSE_PRESSED,
                                                 kit::WindowEvent::MOUSE_RELEASED}));
  // Asked during a pause it ends nothing, and the next click wait is not ended by it.
  log->script = {keyPress(kit::Key::ENTER)};
  window.pause(20);
  EXPECT_EQ(log->pauses, std::vector<double>{20});
  // Had the request made during the pause been kept, this wait would return before taking the
  // click. Only the key after the release may remain.
  log->script = {PRESS, RELEASE, keyPress(kit::Key::OTHER)};
  window.waitForClick();
  EXPECT_EQ(remainingScript(), std::vector<kit::WindowEvent::Kind>{kit::WindowEvent::KEY_PRESSED});
  // Called outside any wait, likewise.
  window.endClickWait();
  log->script = {keyPress(kit::Key::OTHER), PRESS, RELEASE};
  window.waitForClick();
  // An empty script shows the wait went on past the key to the full click, so the earlier request
  // was dropped.
  EXPECT_TRUE(log->script.empty());
}

TEST_F(GraphicsWindowTest, APausedWindowHoldsUntilResumedOrStepped) {
  kit::GraphicsWindow window(6, 4);
  window.setKeyHandler([&](kit::Key key) {
    if (key == kit::Key::SPACE)
      window.setPaused(!window.isPaused());
    else if (key == kit::Key::RIGHT)
      window.step();
  });
  // Paused during a pause, it holds through exposures and other input, then runs on.
  log->script = {keyPress(kit::Key::SPACE), EXPOSED, OTHER, keyPress(kit::Key::SPACE)};
  window.pause(20);
  EXPECT_TRUE(log->script.empty());
  // The pause is recorded once, at its full 20, although it was held partway.
  EXPECT_EQ(log->pauses, std::vector<double>{20});
  EXPECT_FALSE(window.isPaused());
  // Each step lets exactly one pause run its course.
  window.setPaused(true);
  for (int step = 0; step < 2; step++) {
    // The window is already paused when each of these pauses starts. The step arrives while it
    // holds and is used up by that pause, so the next one needs a step of its own.
    log->script = {keyPress(kit::Key::RIGHT)};
    window.pause(100);
  }
  EXPECT_EQ(log->pauses, (std::vector<double>{20, 100, 100}));
  // With no step the next pause holds: headless, that is a wait for an event that never comes.
  expectError([&] { window.pause(100); },
              "headless window: waiting for an event that will never come");
  // A close ends a held pause.
  log->script = {CLOSE};
  EXPECT_THROW(window.pause(100), kit::WindowClosed);
  // Stepping does nothing unless paused.
  window.setPaused(false);
  // A step kept from here would not show in the recorded lengths; the pause below simply runs as
  // usual.
  window.step();
  window.pause(20);
  EXPECT_EQ(log->pauses, (std::vector<double>{20, 100, 100, 20}));
}

TEST_F(GraphicsWindowTest, StepsAskedForTogetherLetAsManyPausesThrough) {
  kit::GraphicsWindow window(6, 4);
  window.setKeyHandler([&](kit::Key key) {
    if (key == kit::Key::SPACE)
      window.setPaused(!window.isPaused());
    else if (key == kit::Key::RIGHT)
      window.step();
  });
  // Paused, then three steps at once: this pause and the next two run, the fourth holds.
  log->script = {keyPress(kit::Key::SPACE), keyPress(kit::Key::RIGHT), keyPress(kit::Key::RIGHT),
                 keyPress(kit::Key::RIGHT)};
  // The first pause takes all four events: it becomes paused, collects three steps and spends one.
  // The next two spend the others with nothing left in the script.
  for (int pause = 0; pause < 3; pause++)
    window.pause(20);
  EXPECT_EQ(log->pauses, std::vector<double>(3, 20));
  expectError([&] { window.pause(20); },
              "headless window: waiting for an event that will never come");
  // Resuming forgets steps not yet taken: paused again at once, the pause holds.
  window.step();
  window.step();
  // The window is still paused, with two steps waiting. The first key resumes and drops them, the
  // second pauses again, so nothing lets the pause through.
  log->script = {keyPress(kit::Key::SPACE), keyPress(kit::Key::SPACE)};
  expectError([&] { window.pause(20); },
              "headless window: waiting for an event that will never come");
  EXPECT_TRUE(window.isPaused());
  // Still the three from before: a pause that ends in the error while held is not recorded.
  EXPECT_EQ(log->pauses.size(), 3u);
}

TEST_F(GraphicsWindowTest, ANewPauseScaleStretchesWhatIsLeftOfThePauseUnderWay) {
  kit::GraphicsWindow window(6, 4);
  window.setKeyHandler([&](kit::Key key) {
    if (key == kit::Key::PLUS)
      window.setPauseScale(window.pauseScale() / 2);
    else if (key == kit::Key::MINUS)
      window.setPauseScale(window.pauseScale() * 2);
    else if (key == kit::Key::SPACE)
      window.setPaused(!window.isPaused());
  });
  // A scripted TIMED_OUT ends the pause that takes it as its deadline would, so each pause
  // here records the length it had come to.
  log->script = {keyPress(kit::Key::PLUS), TIMED_OUT, keyPress(kit::Key::MINUS),
                 keyPress(kit::Key::MINUS), TIMED_OUT,
                 // changed while held, the rest of the pause stretches too
                 keyPress(kit::Key::SPACE), keyPress(kit::Key::MINUS), keyPress(kit::Key::SPACE),
                 TIMED_OUT};
  // The scale carries over from one pause to the next. The first halves it to 0.5 and comes to 50;
  // the second doubles it twice, to 2, and comes to 200; the third doubles it while held, to 4,
  // and comes to 400.
  window.pause(100);
  window.pause(100);
  window.pause(100);
  window.pause(100);  // nothing scripted: it runs out at the scale reached
  EXPECT_EQ(log->pauses, (std::vector<double>{50, 200, 400, 400}));
  EXPECT_TRUE(log->script.empty());
}

TEST_F(GraphicsWindowTest, ThePauseScaleCanChangeAndTitlesReachTheWindow) {
  kit::WindowOptions options;
  options.title = "Board";
  kit::GraphicsWindow window(6, 4, options);
  window.setPauseScale(0.5);
  window.pause(20);
  window.setPauseScale(16);
  window.pause(20);
  EXPECT_EQ(window.pauseScale(), 16);
  // The scale in force at each pause counts: 20 x 0.5 = 10, then 20 x 16 = 320.
  EXPECT_EQ(log->pauses, (std::vector<double>{10, 320}));
  window.setTitle("Board - paused");
  // Only the later change is recorded in titles; the title given at opening is not among them.
  EXPECT_EQ(log->titles, std::vector<std::string>{"Board - paused"});
}

TEST_F(GraphicsWindowTest, AZoomedWindowDrawsAtItsOwnResolution) {
  struct Case {
    double zoom;
    int side;             // pixels of a 10-unit square window
    kit::PixelRect rect;  // of fillRectangle(1.2, 2, 3, 1)
  };
  // Edges are scaled and then rounded. At zoom 1.5 the left edge 1.2 becomes 1.8, so 2, and the
  // right edge 4.2 becomes 6.3, so 6: 4 pixels wide, where rounding the scaled width of 4.5 would
  // give 5.
  const Case cases[] = {
      {1, 10, {1, 2, 4, 3}},
      {2, 20, {2, 4, 8, 6}},
      {1.5, 15, {2, 3, 6, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    log = &kit::installHeadlessPlatform();
    kit::WindowOptions options;
    options.zoom = c.zoom;
    kit::GraphicsWindow window(10, 10, options);
    EXPECT_EQ(window.image().width(), c.side);
    EXPECT_EQ(window.image().height(), c.side);
    window.fillRectangle(1.2, 2, 3, 1);
    window.pause(0);
    EXPECT_EQ(log->changedRects.back(), c.rect);
    // Fonts open at zoom times their size, and measure in window units.
    window.setFont("Courier-Bold-20");
    // Opens the same font directly at its pixel size, 30 at zoom 1.5. Dividing its measures by the
    // zoom gives the window units that callers lay text out in.
    const auto face = kit::openSystemFont({"Courier", true, false, kit::nearestPixel(20 * c.zoom)});
    EXPECT_DOUBLE_EQ(window.fontAscent(), face->ascent() / c.zoom);
    EXPECT_DOUBLE_EQ(window.textWidth("XIV"), face->textWidth("XIV") / c.zoom);
  }
}

TEST_F(GraphicsWindowTest, HeadlessErrorBoxesAreRecorded) {
  kit::platform().showErrorBox("Error!", "Error: something failed");
  kit::platform().showErrorBox("Other", "");
  // Each entry is the title and the text joined by a bar, which stays even when the text is empty.
  EXPECT_EQ(log->errorBoxes,
            (std::vector<std::string>{"Error!|Error: something failed", "Other|"}));
}

TEST_F(GraphicsWindowTest, InstallingReplacesThePlatform) {
  // Once the second platform is installed, the first log is used only for its address and not
  // read.
  kit::HeadlessLog& first = *log;
  kit::HeadlessLog& second = kit::installHeadlessPlatform();
  { kit::GraphicsWindow window(3, 3); }
  EXPECT_EQ(second.windowsOpened, 1);
  EXPECT_NE(&first, &second);
  // Points the fixture back at the log of the platform now in place.
  log = &second;
}

}  // namespace

namespace {

// A window grown and shrunk again keeps what was drawn where the areas overlap, is white where
// it grew, and shows the whole image at once; at zoom 2 the same in twice the pixels.
TEST_F(GraphicsWindowTest, ResizeKeepsTheOverlapAndShowsTheWholeImage) {
  for (double zoom : {1.0, 2.0}) {
    SCOPED_TRACE(zoom);
    kit::WindowOptions options;
    options.zoom = zoom;
    kit::GraphicsWindow window(30, 20, options);
    window.setColor("Black");
    window.fillRectangle(10, 5, 20, 15);  // reaches the right and bottom edges
    const kit::Image before = window.image();
    const int presents = log->presents;

    ASSERT_TRUE(window.resize(50, 20));
    const kit::Image& grown = window.image();
    ASSERT_EQ(grown.width(), static_cast<int>(50 * zoom));
    ASSERT_EQ(grown.height(), before.height());
    for (int y = 0; y < grown.height(); y++) {
      for (int x = 0; x < grown.width(); x++) {
        const kit::Rgb want = x < before.width() ? before.pixel(x, y) : WHITE;
        ASSERT_EQ(grown.pixel(x, y), want) << x << ", " << y;
      }
    }
    EXPECT_EQ(log->presents, presents + 1);
    EXPECT_EQ(log->changedRects.back(), (kit::PixelRect{0, 0, grown.width(), grown.height()}));
    // Drawing reaches the new part, and the old size comes back with the old picture.
    window.fillRectangle(40, 0, 5, 5);
    ASSERT_TRUE(window.resize(30, 20));
    const kit::Image& shrunk = window.image();
    ASSERT_EQ(shrunk.width(), before.width());
    EXPECT_TRUE(
        std::equal(shrunk.data(), shrunk.data() + shrunk.width() * shrunk.height(), before.data()));
    // The same size again changes nothing.
    const int unchanged = log->presents;
    EXPECT_TRUE(window.resize(30, 20));
    EXPECT_EQ(log->presents, unchanged);
  }
}

}  // namespace
