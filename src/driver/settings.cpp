// The settings the program takes from its environment.
#include "driver/settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "kit/error.h"

double pauseScaleFromEnvironment() {
  const char* setting = std::getenv("QUILLO_PAUSE_SCALE");
  if (setting == nullptr || *setting == '\0')
    return 1;
  const std::string_view text = setting;
  double scale = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(scale) ||
      scale < 0) {
    kit::raiseError("QUILLO_PAUSE_SCALE must be a non-negative number, not \"" + std::string(text) +
                    "\"");
  }
  return scale;
}

kit::WindowOptions windowOptionsFromEnvironment() {
  kit::WindowOptions options;
  options.title = "Quillo";
  options.pauseScale = pauseScaleFromEnvironment();
  return options;
}
