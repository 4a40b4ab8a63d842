// The kit's font rules, which every rasterizer is asked through: the size, "Courier" and the
// families that may stand for it.
#include <algorithm>
#include <array>
#include <string>

#include "kit/error.h"
#include "kit/system_font.h"
#include "kit/text.h"

namespace kit {

std::unique_ptr<FontFace> openSystemFont(const FontRequest& request) {
  if (request.pixelSize <= 0) {
    raiseError("openFont: the font size must be positive, not " +
               std::to_string(request.pixelSize));
  }
  // "Courier" stands for the system's Courier New, which Liberation Mono replaces metrically.
  const bool courier = equalsIgnoringCase(request.family, "Courier");
  return openNativeFont({request, courier ? "Courier New" : request.family, courier});
}

void requireCourierStandIn(const NativeFontRequest& request,
                           const std::function<bool(std::string_view family)>& chose,
                           std::string_view remedy) {
  static constexpr std::array<std::string_view, 2> standIns = {"Courier New", "Liberation Mono"};
  if (!request.courier || std::any_of(standIns.begin(), standIns.end(), chose))
    return;
  std::string message = "No Courier New font is installed";
  if (!remedy.empty()) {
    message += " (";
    message += remedy;
    message += ")";
  }
  raiseError(message);
}

std::unique_ptr<FontFace> Platform::openFont(const FontRequest& request) {
  return openSystemFont(request);
}

}  // namespace kit
