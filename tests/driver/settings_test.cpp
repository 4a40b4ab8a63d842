// The settings read from the environment: what QUILLO_PAUSE_SCALE may be.
#include "driver/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_support.h"

namespace {

TEST(SettingsTest, PauseScaleIsOneWhenUnsetOrEmpty) {
  for (const std::optional<std::string>& value :
       {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    const ScopedEnv setting("QUILLO_PAUSE_SCALE", value);
    EXPECT_EQ(pauseScaleFromEnvironment(), 1);
    EXPECT_EQ(windowOptionsFromEnvironment().pauseScale, 1);
  }
  const ScopedEnv setting("QUILLO_PAUSE_SCALE", "0.125");
  EXPECT_EQ(pauseScaleFromEnvironment(), 0.125);
  const kit::WindowOptions options = windowOptionsFromEnvironment();
  EXPECT_EQ(options.pauseScale, 0.125);
  EXPECT_EQ(options.title, "Quillo");
  EXPECT_EQ(options.zoom, 1);
}

TEST(SettingsTest, RefusesABadPauseScale) {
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

}  // namespace
