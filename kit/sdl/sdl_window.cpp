// The SDL window: shows the off-screen image through its window surface (shared memory on
// x11, no OpenGL and no renderer) and turns SDL's events into the kit's.
#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/error.h"
#include "kit/sdl/sdl_support.h"

#ifdef QUILLO_KIT_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace kit::sdl {
namespace {

#ifdef QUILLO_KIT_X11
// While SDL_WaitEvent(Timeout) blocks, any event SDL queues (the close request itself, for
// one) makes it wake the waiting thread by sending a client message to our window over a
// second X connection of its own. The window is then destroyed on the main connection, and
// the server may carry out the destruction before the wake-up: it rejects that XSendEvent
// with BadWindow, which reaches Xlib when SDL closes the second connection, and Xlib's
// default handler ends the process with status 1. Neither connection offers a way to order
// the two, so that one error is ignored: an event for a window that is gone has nowhere to
// go, and not delivering it is all there is to do. Every other error goes on to the handler
// that was there before.
XErrorHandler previousXErrorHandler = nullptr;

int ignoreSendEventToVanishedWindow(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent)
    return 0;
  return previousXErrorHandler != nullptr ? previousXErrorHandler(display, error) : 0;
}

// Installed once, before SDL first opens its connections: SDL keeps the handler it finds as
// the one to pass errors on to and puts it back when the video subsystem ends, so this one
// stays in force for every connection SDL has, up to the last one closed.
void installXErrorFilter() {
  static const bool installed = [] {
    previousXErrorHandler = XSetErrorHandler(ignoreSendEventToVanishedWindow);
    return true;
  }();
  (void)installed;
}
#endif

// The display variables that are set, for a report: 'DISPLAY is ":0"', and so on.
std::string displaysNamed() {
  std::string named;
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0')
      continue;
    named += (named.empty() ? "" : ", ") + std::string(variable) + " is \"" + value + "\"";
  }
  return named.empty() ? "neither DISPLAY nor WAYLAND_DISPLAY is set" : named;
}

[[noreturn]] void raiseOpenError(const char* whatFailed) {
  std::string message = "Cannot open the graphics window: " + reasonFor(whatFailed);
  const char* x11 = std::getenv("DISPLAY");
  if (!displayAvailable())
    message += " (no display is available; is DISPLAY set?)";
  else if (x11 != nullptr && *x11 != '\0')
    message += std::string(" (the display \"") + x11 + "\" could not be reached)";
  raiseError(message);
}

class SdlWindow : public PlatformWindow {
 public:
  SdlWindow(int width, int height, const std::string& title) {
    // Ctrl+C and SIGTERM keep ending the process instead of turning into a close request.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without a display SDL would fall back to an invisible off-screen window and the
    // program would wait for a click that can never come. A driver named explicitly in
    // SDL_VIDEODRIVER (the tests' dummy one, say) is the user's choice and is honoured.
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    const bool driverRequested = requested != nullptr && *requested != '\0';
    if (!driverRequested && !displayAvailable()) {
      raiseError("Cannot open the graphics window: no display is available (DISPLAY is not set)");
    }
#ifndef _WIN32
    // With only an X display to go to, trying Wayland first just prints its complaints.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!driverRequested && (wayland == nullptr || *wayland == '\0'))
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
#endif
#ifdef QUILLO_KIT_X11
    installXErrorFilter();
#endif
    // SDL counts these, so the video subsystem ends with the last window.
    SDL_ClearError();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
      raiseOpenError("SDL could not start its video subsystem");
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // On x11, presenting through X shared memory costs a fraction of a millisecond, where
    // SDL's default OpenGL path costs several cores under a software renderer. Other drivers
    // (Wayland) have no window framebuffer of their own: there SDL must supply one. SDL reads
    // this once per start of its video subsystem, at the first window surface.
    if (driver == "x11")
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    else
      SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    if (!driverRequested && (driver == "offscreen" || driver == "dummy")) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      raiseError("Cannot open the graphics window: no display could be reached (" +
                 displaysNamed() + ")");
    }
    SDL_ClearError();
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, SDL_WINDOW_SHOWN);
    if (window_ == nullptr) {
      const std::string cause = reasonFor("SDL could not create the window");
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      SDL_SetError("%s", cause.c_str());
      raiseOpenError("SDL could not create the window");
    }
    driver_ = driver;
    id_ = SDL_GetWindowID(window_);
  }

  ~SdlWindow() override {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  void present(const Image& image, const PixelRect& changed) override {
    // Only the part of the image that changed is sent: a search step changes one or two
    // cells, and pushing the whole image through shared memory to the X server costs several
    // times as much as drawing the step. The window surface is fetched each time: SDL hands
    // back the same one unless it has been invalidated (for instance by a size change), and
    // then a fresh one, which holds nothing yet.
    SDL_ClearError();
    for (int attempt = 0; attempt < 2; attempt++) {
      SDL_Surface* surface = SDL_GetWindowSurface(window_);
      if (surface == nullptr)
        continue;
      if (surface != shownSurface_)
        screenStale_ = true;
      SDL_Rect area = screenStale_
                          ? SDL_Rect{0, 0, image.width(), image.height()}
                          : SDL_Rect{changed.left, changed.top, changed.right - changed.left,
                                     changed.bottom - changed.top};
      area.x = std::max(area.x, 0);
      area.y = std::max(area.y, 0);
      area.w = std::min({area.x + area.w, surface->w, image.width()}) - area.x;
      area.h = std::min({area.y + area.h, surface->h, image.height()}) - area.y;
      if (area.w <= 0 || area.h <= 0)
        return;  // the window shows the image already
      if (!copyToSurface(image, surface, area) ||
          SDL_UpdateWindowSurfaceRects(window_, &area, 1) != 0) {
        screenStale_ = true;
        continue;
      }
      shownSurface_ = surface;
      screenStale_ = false;
      return;
    }
    const std::string whatFailed =
        "the video driver \"" + driver_ + "\" gave the window no surface to draw on";
    raiseError("Cannot show the graphics window: " + reasonFor(whatFailed.c_str()));
  }

  void setTitle(const std::string& title) override {
    SDL_SetWindowTitle(window_, title.c_str());
  }

  bool resize(int width, int height) override {
    SDL_SetWindowSize(window_, width, height);
    // The surface of the old size is gone: the next present fetches a new one and sends all.
    screenStale_ = true;
    return true;
  }

  void discardPendingInput() override {
    SDL_PumpEvents();
    // Keyboard and mouse events only; close requests and window events stay queued.
    SDL_FlushEvents(SDL_KEYDOWN, SDL_JOYAXISMOTION - 1);
  }

 protected:
  WindowEvent waitEvent(int timeoutMs) override {
    SDL_Event event;
    if (timeoutMs < 0) {
      SDL_ClearError();
      if (SDL_WaitEvent(&event) == 0) {
        raiseError("Cannot read the graphics window's events: " +
                   reasonFor("SDL's wait for an event failed"));
      }
      return translate(event);
    }
    const bool arrived =
        timeoutMs == 0 ? SDL_PollEvent(&event) != 0 : SDL_WaitEventTimeout(&event, timeoutMs) != 0;
    return arrived ? translate(event) : WindowEvent{WindowEvent::TIMED_OUT};
  }

 private:
  // Copies area of the image into the window surface (area lies inside both); false when
  // that fails.
  static bool copyToSurface(const Image& image, SDL_Surface* surface, const SDL_Rect& area) {
    if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
      // The image's own layout: rows are copied as they are.
      if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return false;
      for (int y = area.y; y < area.y + area.h; y++) {
        std::memcpy(static_cast<char*>(surface->pixels) +
                        static_cast<std::ptrdiff_t>(y) * surface->pitch +
                        static_cast<std::ptrdiff_t>(area.x) * sizeof(std::uint32_t),
                    image.data() + static_cast<std::ptrdiff_t>(y) * image.width() + area.x,
                    static_cast<std::size_t>(area.w) * sizeof(std::uint32_t));
      }
      if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
      return true;
    }
    // Any other format: let SDL convert from a surface that wraps the image's pixels.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(image.data()), image.width(), image.height(), 32,
        image.width() * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_RGB888);
    if (source == nullptr)
      return false;
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_Rect from = area;
    SDL_Rect to = area;
    const bool copied = SDL_BlitSurface(source, &from, surface, &to) == 0;
    SDL_FreeSurface(source);
    return copied;
  }

  WindowEvent translate(const SDL_Event& event) {
    switch (event.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (event.button.windowID != id_)
          break;
        return {event.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::MOUSE_PRESSED
                                                  : WindowEvent::MOUSE_RELEASED,
                event.button.x, event.button.y};
      case SDL_WINDOWEVENT:
        if (event.window.windowID != id_)
          break;
        switch (event.window.event) {
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
            // What the window showed is gone: the next present sends the whole image.
            screenStale_ = true;
            return {WindowEvent::EXPOSED};
          case SDL_WINDOWEVENT_CLOSE:
            return {WindowEvent::CLOSE_REQUESTED};
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
        if (event.key.windowID != id_ || event.key.repeat != 0)
          break;
        return {WindowEvent::KEY_PRESSED, 0, 0, keyOf(event.key.keysym.sym)};
      case SDL_QUIT:
        return {WindowEvent::CLOSE_REQUESTED};
      default:
        break;
    }
    return {WindowEvent::OTHER};
  }

  static Key keyOf(SDL_Keycode code) {
    switch (code) {
      case SDLK_SPACE:
        return Key::SPACE;
      case SDLK_RIGHT:
        return Key::RIGHT;
      case SDLK_LEFT:
        return Key::LEFT;
      case SDLK_COMMA:
        return Key::COMMA;
      case SDLK_PAGEUP:
        return Key::PAGE_UP;
      case SDLK_PAGEDOWN:
        return Key::PAGE_DOWN;
      case SDLK_HOME:
        return Key::HOME;
      case SDLK_END:
        return Key::END;
      case SDLK_PERIOD:
      case SDLK_KP_PERIOD:
        return Key::PERIOD;
      case SDLK_PLUS:
      case SDLK_KP_PLUS:
        return Key::PLUS;
      case SDLK_EQUALS:
      case SDLK_KP_EQUALS:
        return Key::EQUALS;
      case SDLK_MINUS:
      case SDLK_KP_MINUS:
        return Key::MINUS;
      case SDLK_0:
      case SDLK_KP_0:
        return Key::ZERO;
      case SDLK_ESCAPE:
        return Key::ESCAPE;
      case SDLK_q:
        return Key::Q;
      case SDLK_i:
        return Key::I;
      case SDLK_m:
        return Key::M;
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
        return Key::ENTER;
      default:
        return Key::OTHER;
    }
  }

  SDL_Window* window_ = nullptr;
  Uint32 id_ = 0;
  std::string driver_;  // SDL's video driver, named in reports
  // The surface the window was last drawn through. The whole image is sent until the first
  // present, and again after an exposure, a new surface or a failed present.
  const SDL_Surface* shownSurface_ = nullptr;
  bool screenStale_ = true;
};

}  // namespace

std::unique_ptr<PlatformWindow> openWindow(int width, int height, const std::string& title) {
  return std::make_unique<SdlWindow>(width, height, title);
}

}  // namespace kit::sdl
