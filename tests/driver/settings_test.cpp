// The settings read from the environment: what QUILLO_PAUSE_SCALE and QUILLO_ZOOM may be, and
// the zoom that the desktop's scale gives.
#include "driver/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "kit/headless/headless_platform.h"
#include "support/expect_error.h"
#include "support/scoped_env.h"

namespace {

// The desktop's scale comes from the platform, headless here so that the machine's own
// screen plays no part.
class SettingsTest : public ::testing::Test {
 protected:
  // Every test starts at the headless platform's default scale; one that needs another scale
  // installs a second platform over this one.
  void SetUp() override { kit::installHeadlessPlatform(); }
  void TearDown() override { kit::installPlatform(nullptr); }
  // Keeps a QUILLO_ZOOM set in the caller's shell from overriding the desktop's scale. As a member
  // it is built before SetUp runs and outlives TearDown; a test that wants a value sets its own
  // over it in a narrower scope.
  const ScopedEnv noZoom{"QUILLO_ZOOM", std::nullopt};
};

TEST_F(SettingsTest, PauseScaleIsOneWhenUnsetOrEmpty) {
  for (const std::optional<std::string>& value :
       {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    const ScopedEnv setting("QUILLO_PAUSE_SCALE", value);
    EXPECT_EQ(pauseScaleFromEnvironment(), 1);
    EXPECT_EQ(windowOptionsFromEnvironment().pauseScale, 1);
  }
  const ScopedEnv setting("QUILLO_PAUSE_SCALE", "0.125");
  // 0.125 is a power of two, held exactly in a double, so comparing with plain equality is sound.
  EXPECT_EQ(pauseScaleFromEnvironment(), 0.125);
  const kit::WindowOptions options = windowOptionsFromEnvironment();
  EXPECT_EQ(options.pauseScale, 0.125);
  EXPECT_EQ(options.title, "Quillo");
  EXPECT_EQ(options.zoom, 1);
}

TEST_F(SettingsTest, RefusesABadPauseScale) {
  // Several of these would pass a bare strtod, which skips leading blanks, stops quietly at a
  // trailing "x" and takes "inf", "nan" and "+2".
  const char* const bad[] = {"abc", "-1", "-0.5", "1x", " 1", "1 ", "inf", "nan", "+2", ".", "0,5"};
  for (const char* value : bad) {
    SCOPED_TRACE(value);
    const ScopedEnv setting("QUILLO_PAUSE_SCALE", value);
    const std::string message =
        std::string("QUILLO_PAUSE_SCALE must be a non-negative number, not \"") + value + "\"";
    expectError([] { pauseScaleFromEnvironment(); }, message);
    expectError([] { windowOptionsFromEnvironment(); }, message);
  }
}

TEST_F(SettingsTest, TheZoomFollowsTheDesktopsScaleToTheNearestQuarter) {
  struct Case {
    double desktopScale;
    double zoom;
  };
  // The scale is rounded to quarters and held within 1 to 4: 1.1 is 4.4 quarters, so 4 and a zoom
  // of 1; 1.13 is 4.52, so 5 and 1.25. Infinity gives 1, not the upper limit that 5 gets.
  const Case cases[] = {
      {1, 1},   {2, 2},       {1.5, 1.5}, {1.25, 1.25},      {120.0 / 96, 1.25},
      {1.1, 1}, {1.13, 1.25}, {1.9, 2},   {3.99, 4},         {5, 4},
      {0.5, 1}, {0, 1},       {-2, 1},    {std::nan(""), 1}, {INFINITY, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktopScale);
    EXPECT_EQ(zoomForDesktopScale(c.desktopScale), c.zoom);
    // Replaces the platform from SetUp, so that the two calls below meet this scale by way of the
    // platform rather than as an argument.
    kit::installHeadlessPlatform(c.desktopScale);
    EXPECT_EQ(zoomFromEnvironment(), c.zoom);
    EXPECT_EQ(windowOptionsFromEnvironment().zoom, c.zoom);
  }
}

TEST_F(SettingsTest, QuilloZoomOverridesTheDesktop) {
  // No value below asks for a zoom of 2, so a 2 can only come from the desktop, as the empty
  // setting's row expects.
  kit::installHeadlessPlatform(2);
  for (const auto& [value, zoom] : {std::pair<const char*, double>{"1", 1},
                                    {"1.25", 1.25},
                                    {"3.5", 3.5},
                                    {"4", 4},
                                    {"4.00", 4},
                                    {"", 2}}) {
    SCOPED_TRACE(value);
    const ScopedEnv setting("QUILLO_ZOOM", value);
    EXPECT_EQ(zoomFromEnvironment(), zoom);
    EXPECT_EQ(windowOptionsFromEnvironment().zoom, zoom);
  }
}

TEST_F(SettingsTest, RefusesABadZoom) {
  // 0.75 and 4.25 are whole quarters just out of range, 1.1 and 2.3 in range but between quarters.
  // A desktop scale of 5 or 1.1 is fitted to the nearest allowed zoom; the same number typed as a
  // setting is an error.
  const char* const bad[] = {"0",  "0.75", "4.25", "5",  "1.1", "2.3", "-2", "abc",
                             "2x", " 2",   "2 ",   "+2", "inf", "nan", ".",  "1,5"};
  for (const char* value : bad) {
    SCOPED_TRACE(value);
    const ScopedEnv setting("QUILLO_ZOOM", value);
    const std::string message =
        std::string("QUILLO_ZOOM must be a number from 1 to 4 in steps of 0.25, not \"") + value +
        "\"";
    expectError([] { zoomFromEnvironment(); }, message);
    expectError([] { windowOptionsFromEnvironment(); }, message);
  }
}

}  // namespace
