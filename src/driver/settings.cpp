// The settings the program takes from its environment.
#include "driver/settings.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kit/backend.h"
#include "kit/error.h"
#include "kit/number_text.h"

double pauseScaleFromEnvironment() {
  const char* setting = std::getenv("QUILLO_PAUSE_SCALE");
  if (setting == nullptr || *setting == '\0')
    return 1;
  const std::string_view text = setting;
  double scale = 0;
  if (!kit::parseNumber(text, scale) || !std::isfinite(scale) || scale < 0) {
    kit::raiseError("QUILLO_PAUSE_SCALE must be a non-negative number, not \"" + std::string(text) +
                    "\"");
  }
  return scale;
}

kit::WindowOptions windowOptionsFromEnvironment() {
  kit::WindowOptions options;
  options.title = "Quillo";
  options.pauseScale = pauseScaleFromEnvironment();
  // Drawn at the screen's own pixel density: the browser's device pixel ratio; 1 on the
  // desktop backends, which ask for no scale.
  options.zoom = kit::platform().desktopScale();
  return options;
}
