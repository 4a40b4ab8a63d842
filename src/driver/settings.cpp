// The settings the program takes from its environment.
#include "driver/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "display/puzzle_display.h"
#include "kit/error.h"
#include "kit/number_text.h"
#include "kit/platform.h"

namespace {

// The whole of text as a finite decimal number, or nothing.
std::optional<double> numberIn(std::string_view text) {
  double value = 0;
  // A NaN compares false with everything, so it would slip past the "less than 0" test on the
  // pause scale; it is turned away here.
  if (!kit::parseNumber(text, value) || !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace

double pauseScaleFromEnvironment() {
  const char* setting = std::getenv("QUILLO_PAUSE_SCALE");
  if (setting == nullptr || *setting == '\0')
    return 1;
  const std::optional<double> scale = numberIn(setting);
  if (!scale || *scale < 0) {
    kit::raiseError("QUILLO_PAUSE_SCALE must be a non-negative number, not \"" +
                    std::string(setting) + "\"");
  }
  return *scale;
}

double zoomForDesktopScale(double desktopScale) {
  // Written as a negated test so that a NaN also lands here. Infinity needs its own test, or the
  // clamp below would make it MAX_ZOOM.
  if (!(desktopScale > 0) || !std::isfinite(desktopScale))
    return MIN_ZOOM;
  // A scale of 1.3 gives 5.2, rounded to 5, so 1.25; 0.5 is raised to 1.
  return std::clamp(std::round(desktopScale * 4) / 4, MIN_ZOOM, MAX_ZOOM);
}

double zoomFromEnvironment() {
  const char* setting = std::getenv("QUILLO_ZOOM");
  if (setting == nullptr || *setting == '\0')
    return zoomForDesktopScale(kit::desktopScale());
  const std::optional<double> zoom = numberIn(setting);
  // Quarters are exact in binary, so comparing with floor is reliable: 1.25 * 4 is 5 and passes,
  // 1.3 * 4 is about 5.2 and is refused, not rounded as a desktop scale is.
  if (!zoom || *zoom < MIN_ZOOM || *zoom > MAX_ZOOM || std::floor(*zoom * 4) != *zoom * 4) {
    kit::raiseError("QUILLO_ZOOM must be a number from 1 to 4 in steps of 0.25, not \"" +
                    std::string(setting) + "\"");
  }
  return *zoom;
}

kit::WindowOptions windowOptionsFromEnvironment() {
  kit::WindowOptions options;
  options.title = WINDOW_TITLE;
  options.pauseScale = pauseScaleFromEnvironment();
  options.zoom = zoomFromEnvironment();
  return options;
}
