// The recording platform on a small graphics window, decoded back with giflib: one frame per
// change of the picture, as long as the waits that show it, frames that hold only what
// changed, exact colours up to 256 a frame and the nearest palette colour beyond, and a file
// that appears only when complete.
#include "kit/record/gif_recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kit/backend.h"
#include "kit/color.h"
#include "kit/graphics_window.h"
#include "kit/platform.h"
#include "support/expect_error.h"
#include "support/files.h"
#include "support/gif_frames.h"

namespace fs = std::filesystem;

namespace {

// Most tests here draw the same shapes twice, through a GraphicsWindow and into a plain Image,
// then compare that Image with what the finished file decodes to. The window draws into whichever
// platform is installed, so a recording's platform goes in before the window opens. A complete
// recording closes the window first, because its last picture becomes the final frame, and then
// takes the platform out and calls finish(). The fixture's private folder lets a test list what is
// on disk at each stage.
const kit::Rgb WHITE{255, 255, 255};
const kit::Rgb BLUE{0x22, 0x22, 0xaa};
const kit::Rgb RED{0xff, 0x44, 0x44};
const kit::Rgb GREEN{0x44, 0xaa, 0x44};

class Recording : public ::testing::Test {
 protected:
  void TearDown() override { kit::installPlatform(nullptr); }

  const ScratchFolder scratch{"quillo-recording-", ScratchFolder::APART};
  const fs::path folder = scratch.path();
  const fs::path target = folder / "show.gif";
};

TEST_F(Recording, EachChangeIsOneFrameOfWhatChangedTimedByItsWaits) {
  kit::GifRecording recording(target);
  kit::installPlatform(recording.platform());
  // What the screens must show, drawn along with the window.
  kit::Image expected(40, 30, WHITE);
  std::vector<kit::Image> screens;
  {
    kit::GraphicsWindow window(40, 30);
    window.setColor("#2222aa");
    window.fillRectangle(5, 5, 10, 10);
    expected.fillRect({5, 5, 15, 15}, BLUE);
    window.waitForClick();  // answered at once, the picture having stood a second
    screens.push_back(expected);
    window.setColor("#ff4444");
    window.fillRectangle(20, 10, 4, 6);
    expected.fillRect({20, 10, 24, 16}, RED);
    window.pause(20);
    window.pause(100);  // nothing changed: the same frame stands longer
    window.fillRectangle(20, 10, 4, 6);
    window.pause(30);  // drawn again in the same colour: nothing changed either
    screens.push_back(expected);
    window.setColor("#44aa44");
    window.fillRectangle(0, 0, 2, 2);
    window.fillRectangle(30, 20, 2, 2);
    expected.fillRect({0, 0, 2, 2}, GREEN);
    expected.fillRect({30, 20, 32, 22}, GREEN);
    window.pause(1000);
    screens.push_back(expected);
    // Drawn after the last wait: no screen showed it, but the recording ends on it.
    window.setColor("#ff4444");
    window.fillRectangle(10, 25, 3, 3);
    expected.fillRect({10, 25, 13, 28}, RED);
    screens.push_back(expected);
  }
  kit::installPlatform(nullptr);
  EXPECT_FALSE(fs::exists(target));  // not before the recording is complete
  recording.finish();
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"show.gif"});

  const GifAnimation gif = decodeGif(target);
  EXPECT_EQ(gif.width, 40);
  EXPECT_EQ(gif.height, 30);
  EXPECT_TRUE(gif.loopsForever);
  ASSERT_EQ(gif.frames.size(), 4u);
  const std::vector<int> delays = {100, 2 + 10 + 3, 100, 200};
  // The first frame is the whole window; each later one only the rectangle that changed.
  const std::vector<kit::PixelRect> rects = {
      {0, 0, 40, 30}, {20, 10, 24, 16}, {0, 0, 32, 22}, {10, 25, 13, 28}};
  gif.play([&](std::size_t i, const GifFrame& frame, const GifScreen& screen) {
    EXPECT_EQ(frame.delay, delays[i]) << "frame " << i;
    EXPECT_EQ(frame.rect, rects[i]) << "frame " << i;
    EXPECT_EQ(frame.disposal, DISPOSE_DO_NOT) << "frame " << i;
    EXPECT_TRUE(sameScreen(screen, screens[i])) << "frame " << i;
  });
}

TEST_F(Recording, AProgressListenerHearsTheTimeRecordedAfterEveryFrame) {
  std::vector<double> heard;
  kit::setRecordingProgress([&](double recordedMs) { heard.push_back(recordedMs); });
  {
    kit::GifRecording recording(target);
    // Set for the recordings made from now on: this one keeps the listener it was made with.
    kit::setRecordingProgress({});
    kit::installPlatform(recording.platform());
    {
      kit::GraphicsWindow window(12, 8);
      window.waitForClick();
      window.pause(20);
      window.pause(100);  // the same picture: the frame before stands longer, and is told of
      window.setColor("#ff4444");
      window.fillRectangle(1, 1, 2, 2);
      window.pause(30);
    }
    kit::installPlatform(nullptr);
    recording.finish();
  }
  EXPECT_EQ(heard, (std::vector<double>{1000, 1020, 1120, 1150, 3150}));
  // None was set for the next one.
  heard.clear();
  kit::GifRecording next(folder / "next.gif");
  kit::installPlatform(next.platform());
  {
    kit::GraphicsWindow window(12, 8);
    window.pause(20);
  }
  kit::installPlatform(nullptr);
  next.finish();
  EXPECT_TRUE(heard.empty());
}

TEST_F(Recording, ThePauseScaleIsInTheDelays) {
  struct Case {
    double scale;
    std::vector<int> delays;  // the click, pauses of 20, 100 and 1000 ms, the last picture
  };
  const Case cases[] = {
      {1, {100, 2, 10, 100, 200}},
      {0.5, {100, 2, 5, 50, 200}},   // 10 ms is below the least delay, 2
      {0.25, {100, 2, 3, 25, 200}},  // 5 ms likewise; 25 ms is 2.5 hundredths, rounded up
      {3, {100, 6, 30, 300, 200}},
      {0, {100, 2, 2, 2, 200}},
  };
  for (const Case& c : cases) {
    {
      kit::GifRecording recording(target);
      kit::installPlatform(recording.platform());
      {
        kit::WindowOptions options;
        options.pauseScale = c.scale;
        kit::GraphicsWindow window(8, 8, options);
        window.waitForClick();
        // Something new to show in every frame.
        for (const auto& [ms, colour] :
             {std::pair{20.0, "#2222aa"}, {100.0, "#ff4444"}, {1000.0, "#44aa44"}}) {
          window.setColor(colour);
          window.fillRectangle(0, 0, 1, 1);
          window.pause(ms);
        }
        // And the last picture another.
        window.setColor("#000000");
        window.fillRectangle(1, 1, 1, 1);
      }
      kit::installPlatform(nullptr);
      recording.finish();
    }
    EXPECT_EQ(decodeGif(target).delays(), c.delays) << "pause scale " << c.scale;
  }
}

// A picture that stands longer than one frame's longest delay (65535 hundredths) takes as
// many frames of the same picture as it needs, so that its time stays exact.
TEST_F(Recording, AStillPictureLongerThanOneFrameHoldsTakesMoreFrames) {
  kit::GifRecording recording(target);
  kit::installPlatform(recording.platform());
  {
    kit::GraphicsWindow window(8, 6);
    window.setColor("#2222aa");
    window.fillRectangle(2, 1, 3, 3);
    window.waitForClick();
    window.pause(700000);  // held to 65535 hundredths, as any one wait is
    window.pause(700000);
  }
  kit::installPlatform(nullptr);
  recording.finish();
  const GifAnimation gif = decodeGif(target);
  EXPECT_EQ(gif.delays(), (std::vector<int>{100, 65535, 65535, 200}));
  kit::Image expected(8, 6, WHITE);
  expected.fillRect({2, 1, 5, 4}, BLUE);
  gif.play([&](std::size_t i, const GifFrame&, const GifScreen& screen) {
    EXPECT_TRUE(sameScreen(screen, expected)) << "frame " << i;
  });
}

// Two changes far apart on a board of many colours: the frame spans both, and the pixels
// between them, which did not change, are transparent rather than written again.
TEST_F(Recording, PixelsThatDidNotChangeInAFramesRectangleAreTransparentWhereThatIsSmaller) {
  kit::GifRecording recording(target);
  kit::installPlatform(recording.platform());
  kit::Image expected(64, 4, WHITE);
  {
    kit::GraphicsWindow window(64, 4);
    for (int x = 0; x < 64; x++) {  // a stripe of its own colour in every column
      char colour[8];
      std::snprintf(colour, sizeof colour, "#%02x%02x%02x", x * 4, 255 - x * 4, (x * 37) % 256);
      window.setColor(colour);
      window.fillRectangle(x, 0, 1, 4);
      expected.fillRect({x, 0, x + 1, 4}, kit::parseColor(colour));
    }
    window.waitForClick();
    window.setColor("#ff4444");
    window.fillRectangle(0, 1, 1, 1);
    window.fillRectangle(63, 1, 1, 1);
    expected.fillRect({0, 1, 1, 2}, RED);
    expected.fillRect({63, 1, 64, 2}, RED);
  }
  kit::installPlatform(nullptr);
  recording.finish();
  const GifAnimation gif = decodeGif(target);
  ASSERT_EQ(gif.frames.size(), 2u);
  const GifFrame& change = gif.frames[1];
  EXPECT_EQ(change.rect, (kit::PixelRect{0, 1, 64, 2}));
  ASSERT_EQ(change.pixels.size(), 64u);
  EXPECT_EQ(std::count(change.pixels.begin(), change.pixels.end(), TRANSPARENT_PIXEL), 62);
  EXPECT_LE(change.colors.size(), 2u) << "the map holds the changed colour and the transparent";
  gif.play([&](std::size_t i, const GifFrame&, const GifScreen& screen) {
    if (i == 1) {
      EXPECT_TRUE(sameScreen(screen, expected));
    }
  });
}

TEST(GifDelay, MillisecondsGoToTheNearestHundredthAndNeverBelowTwo) {
  // 24.5 ms is 2.45 hundredths yet gives 3, which fits rounding to whole milliseconds first (25)
  // and then to hundredths with halves up; 24.4 becomes 24 and then 2. The upper limit is the
  // largest value of GIF's 16-bit delay field.
  const std::pair<double, int> cases[] = {
      {0, 2},        {-5, 2},     {14.9, 2},       {20, 2},       {24.4, 2},
      {24.5, 3},     {25, 3},     {100, 10},       {999.6, 100},  {1000, 100},
      {1004.4, 100}, {2000, 200}, {655350, 65535}, {1e12, 65535},
  };
  for (const auto& [ms, delay] : cases)
    EXPECT_EQ(kit::gifDelay(ms), delay) << ms << " ms";
}

TEST_F(Recording, AFrameOfMoreThan256ColoursGetsTheNearestOfItsPalette) {
  kit::GifRecording recording(target);
  kit::installPlatform(recording.platform());
  kit::Image drawn(64, 64, WHITE);
  std::optional<kit::Image> atClick;
  {
    kit::GraphicsWindow window(64, 64);
    window.setColor("#2222aa");
    window.fillRectangle(0, 32, 64, 32);
    drawn.fillRect({0, 32, 64, 64}, BLUE);
    // 600 colours of one pixel each, all over the cube, in the upper half.
    std::mt19937 numbers(7);
    for (int i = 0; i < 600; i++) {
      const std::uint32_t random = numbers();
      const kit::Rgb colour{static_cast<std::uint8_t>(random >> 16),
                            static_cast<std::uint8_t>(random >> 8),
                            static_cast<std::uint8_t>(random)};
      char text[8];
      std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
      const int x = i % 64;
      const int y = i / 64;
      window.setColor(text);
      window.fillRectangle(x, y, 1, 1);
      drawn.fillRect({x, y, x + 1, y + 1}, colour);
    }
    window.waitForClick();
    atClick = drawn;
    // A later frame of few colours is exact again.
    window.setColor("#123456");
    window.fillRectangle(40, 40, 3, 3);
    drawn.fillRect({40, 40, 43, 43}, kit::Rgb{0x12, 0x34, 0x56});
    window.pause(20);
  }
  kit::installPlatform(nullptr);
  recording.finish();

  // The click's picture, the change after it, which stands to the end.
  const GifAnimation gif = decodeGif(target);
  ASSERT_EQ(gif.frames.size(), 2u);
  auto distance = [](const kit::Rgb& a, const kit::Rgb& b) {
    const int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
    return dr * dr + dg * dg + db * db;
  };
  gif.play([&](std::size_t i, const GifFrame& frame, const GifScreen& screen) {
    if (i == 0) {
      EXPECT_EQ(frame.colors.size(), 256u);
      int far = 0;
      for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
          const kit::Rgb source = atClick->pixel(x, y);
          int best = 1 << 30;
          for (const kit::Rgb& entry : frame.colors)
            best = std::min(best, distance(entry, source));
          EXPECT_EQ(distance(screen.pixel(x, y), source), best) << "at " << x << ", " << y;
          far = std::max(far, best);
        }
      }
      // The colours covering the most pixels are exact, and no colour is left far away.
      EXPECT_EQ(screen.pixel(0, 63), BLUE);
      EXPECT_EQ(screen.pixel(63, 20), WHITE);
      EXPECT_LT(far, 48 * 48) << "the farthest colour lies " << std::sqrt(far) << " away";
    } else {
      for (int y = frame.rect.top; y < frame.rect.bottom; y++) {
        for (int x = frame.rect.left; x < frame.rect.right; x++)
          EXPECT_EQ(screen.pixel(x, y), drawn.pixel(x, y))
              << "frame " << i << " at " << x << ", " << y;
      }
    }
  });
}

TEST_F(Recording, APathThatCannotBeWrittenIsRefusedAtOnce) {
  fs::create_directories(folder / "sub");
  // Appending an empty name leaves a trailing separator, so the third path has no file name at
  // all, and the message must quote it as given.
  const struct {
    fs::path target;
    std::string reason;
  } cases[] = {
      {folder / "missing" / "show.gif", "No such file or directory"},
      {folder / "sub", "it is a directory"},
      {folder / "sub" / "", "it is a directory"},
  };
  for (const auto& c : cases) {
    // Constructing the recording is enough to fail, before any window opens or anything is drawn.
    expectError([&] { kit::GifRecording recording(c.target); },
                "Cannot write the recording \"" + c.target.string() + "\": " + c.reason);
  }
  // Both folders are checked, as a stray working file could lie beside the target or inside it.
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"sub"});
  EXPECT_TRUE(fs::is_empty(folder / "sub"));
}

TEST_F(Recording, AnExistingFileIsReplacedOnlyByACompleteRecording) {
  std::ofstream(target, std::ios::binary) << "old";
  {
    // Left unfinished, as when the show fails: nothing but the old file remains.
    kit::GifRecording recording(target);
    kit::installPlatform(recording.platform());
    kit::GraphicsWindow window(8, 8);
    window.waitForClick();
    window.pause(20);
  }
  kit::installPlatform(nullptr);
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"show.gif"});
  EXPECT_EQ(readFile(target), "old");

  kit::GifRecording recording(target);
  kit::installPlatform(recording.platform());
  {
    kit::GraphicsWindow window(8, 8);
    window.waitForClick();
    EXPECT_EQ(readFile(target), "old");
  }
  kit::installPlatform(nullptr);
  recording.finish();
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"show.gif"});
  EXPECT_EQ(readFile(target).substr(0, 6), "GIF89a");
  // One picture, for the click's second and the last two.
  EXPECT_EQ(decodeGif(target).delays(), std::vector<int>{300});
}

TEST_F(Recording, ARecordingHoldsOneWindowAndNeedsOne) {
  {
    kit::GifRecording recording(target);
    // With no window ever opened there is no picture to write, so finish() reports an error
    // instead of leaving an empty file.
    expectError([&] { recording.finish(); }, "Cannot write the recording \"" + target.string() +
                                                 "\": nothing was shown to record");
  }
  EXPECT_TRUE(fs::is_empty(folder));

  kit::GifRecording recording(target);
  kit::installPlatform(recording.platform());
  kit::GraphicsWindow first(8, 8);
  // The first window is still open here, and the refusal comes from opening the second, not from
  // finish().
  expectError([] { kit::GraphicsWindow second(8, 8); }, "A recording holds one window only");
}

}  // namespace
