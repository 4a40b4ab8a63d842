// The SDL platform: its windows, the system font, the SDL message box, and the things SDL's
// files share.
// Supplies: a window with mouse, keys, exposures and close; SDL2_ttf text; the message box;
// the desktop's scale. Lacks: a step control (its calls are ignored).
#include <SDL.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "kit/sdl/sdl_support.h"

#ifdef QUILLO_KIT_X11
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#endif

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

// A positive finite number making up the whole of text, or nothing.
std::optional<double> positiveNumber(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) ||
      !(value > 0))
    return std::nullopt;
  return value;
}

#ifdef QUILLO_KIT_X11
// The X server's Xft.dpi resource, which desktops set for the scale they ask of programs
// (96 at a scale of 1); nothing where no display answers or the resource is not set.
std::optional<double> xftDpi() {
  const char* x11 = std::getenv("DISPLAY");
  if (x11 == nullptr || *x11 == '\0')
    return std::nullopt;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr)
    return std::nullopt;
  std::optional<double> dpi;
  // The resources as the server holds them (xrdb), not as any file on this machine says.
  if (const char* resources = XResourceManagerString(display)) {
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value{};
    if (database != nullptr && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) != 0 &&
        value.addr != nullptr && type != nullptr && std::strcmp(type, "String") == 0) {
      dpi = positiveNumber(std::string_view(value.addr, std::strlen(value.addr)));
    }
    if (database != nullptr)
      XrmDestroyDatabase(database);
  }
  XCloseDisplay(display);
  return dpi;
}
#endif

class SdlPlatform : public Platform {
 public:
  SdlPlatform() {
#ifdef __linux__
    // A pause ends with a sleep, which Linux lets end late by the thread's timer slack, 50 us
    // unless set: a quarter of a 0.2 ms pause at a pause scale of 0.01. The platform is made
    // on the thread that pauses.
    prctl(PR_SET_TIMERSLACK, 1UL);
#endif
  }

  std::unique_ptr<PlatformWindow> openWindow(int width, int height,
                                             const std::string& title) override {
    return sdl::openWindow(width, height, title);
  }

  void showErrorBox(const std::string& caption, const std::string& text) override {
    // With no display the box would only fail; the console already carries the report.
    if (!sdl::displayAvailable())
      return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr);
  }

  // On X11 the Xft.dpi resource, 96 per unit of scale; otherwise, or where it is not set,
  // GDK_SCALE, the scale a desktop session hands its programs through the environment.
  double desktopScale() override {
#ifdef QUILLO_KIT_X11
    if (const std::optional<double> dpi = xftDpi())
      return *dpi / 96;
#endif
    const char* gdk = std::getenv("GDK_SCALE");
    if (gdk != nullptr) {
      if (const std::optional<double> scale = positiveNumber(gdk))
        return *scale;
    }
    return 1;
  }
};

}  // namespace

std::unique_ptr<Platform> makeDefaultPlatform() {
  return std::make_unique<SdlPlatform>();
}

}  // namespace kit
