// The SDL platform: its windows, the system font, the SDL message box, and the things SDL's
// files share.
#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "kit/sdl/sdl_support.h"

namespace kit {
namespace sdl {

// SDL's reason for the failure just seen, or what failed where SDL recorded none: no report
// may end in an empty reason.
std::string reasonFor(const char* whatFailed) {
  const char* reason = SDL_GetError();
  return reason != nullptr && *reason != '\0' ? std::string(reason) : std::string(whatFailed);
}

bool displayAvailable() {
#ifdef _WIN32
  return true;
#else
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
#endif
}

}  // namespace sdl

namespace {

class SdlPlatform : public Platform {
 public:
  std::unique_ptr<PlatformWindow> openWindow(int width, int height,
                                             const std::string& title) override {
    return sdl::openWindow(width, height, title);
  }

  std::unique_ptr<FontFace> openFont(const FontRequest& request) override {
    return openSystemFont(request);
  }

  void showErrorBox(const std::string& caption, const std::string& text) override {
    // With no display the box would only fail; the console already carries the report.
    if (!sdl::displayAvailable())
      return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr);
  }
};

}  // namespace

std::unique_ptr<Platform> makeDefaultPlatform() {
  return std::make_unique<SdlPlatform>();
}

}  // namespace kit
