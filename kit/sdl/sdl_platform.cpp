// The real platform: an SDL2 window that shows the off-screen image through its window
// surface (shared memory on x11, no OpenGL and no renderer), its events, the SDL message
// box, and text drawn with SDL2_ttf from a face that fontconfig finds.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit/error.h"
#include "kit/headless_platform.h"
#include "kit/sdl/sdl_platform.h"

#ifdef QUILLO_KIT_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace kit {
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

  void present(const Image& image) override {
    // Only the part of the image that differs from what the window already shows is sent: a
    // search step changes one or two cells, and pushing the whole image through shared
    // memory to the X server costs several times as much as drawing the step.
    // The window surface is fetched each time: SDL hands back the same one unless it has
    // been invalidated (for instance by a size change), and then a fresh one.
    SDL_ClearError();
    for (int attempt = 0; attempt < 2; attempt++) {
      SDL_Surface* surface = SDL_GetWindowSurface(window_);
      if (surface == nullptr)
        continue;
      if (surface != shownSurface_ || image.width() != shownWidth_ ||
          image.height() != shownHeight_) {
        screenStale_ = true;
      }
      SDL_Rect area =
          screenStale_ ? SDL_Rect{0, 0, image.width(), image.height()} : changedArea(image);
      area.w = std::min(area.x + area.w, surface->w) - area.x;
      area.h = std::min(area.y + area.h, surface->h) - area.y;
      if (area.w <= 0 || area.h <= 0)
        return;  // the window shows the image already
      if (!copyToSurface(image, surface, area) ||
          SDL_UpdateWindowSurfaceRects(window_, &area, 1) != 0) {
        screenStale_ = true;
        continue;
      }
      rememberShown(image, area);
      shownSurface_ = surface;
      screenStale_ = false;
      return;
    }
    const std::string whatFailed =
        "the video driver \"" + driver_ + "\" gave the window no surface to draw on";
    raiseError("Cannot show the graphics window: " + reasonFor(whatFailed.c_str()));
  }

  void discardPendingInput() override {
    SDL_PumpEvents();
    // Keyboard and mouse events only; close requests and window events stay queued.
    SDL_FlushEvents(SDL_KEYDOWN, SDL_JOYAXISMOTION - 1);
  }

  WindowEvent nextEvent(std::optional<Clock::time_point> deadline) override {
    SDL_Event event;
    if (!deadline) {
      SDL_ClearError();
      if (SDL_WaitEvent(&event) == 0) {
        raiseError("Cannot read the graphics window's events: " +
                   reasonFor("SDL's wait for an event failed"));
      }
      return translate(event);
    }
    for (;;) {
      const Clock::time_point now = Clock::now();
      if (now >= *deadline) {
        // One last look, so that even a pause of no length sees a close request.
        return SDL_PollEvent(&event) ? translate(event) : WindowEvent{WindowEvent::TIMED_OUT};
      }
      // Wait on the event queue in whole milliseconds up to the last one, then sleep the
      // rest precisely: SDL's timeout alone overshoots by up to a millisecond or more.
      const auto wholeMs =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now).count() - 1;
      if (wholeMs >= 1) {
        if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<long long>(wholeMs, 1 << 30))))
          return translate(event);
        continue;
      }
      if (SDL_PollEvent(&event))
        return translate(event);
      std::this_thread::sleep_until(*deadline);
    }
  }

 private:
  // The smallest rectangle holding every pixel in which image differs from the copy of what
  // the window shows; empty when they are the same.
  SDL_Rect changedArea(const Image& image) const {
    const int width = image.width();
    const int height = image.height();
    const auto row = [width](const std::uint32_t* pixels, int y) {
      return pixels + static_cast<std::ptrdiff_t>(y) * width;
    };
    const std::uint32_t* now = image.data();
    const std::uint32_t* was = shown_.data();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
    int top = 0;
    while (top < height && std::memcmp(row(now, top), row(was, top), rowBytes) == 0)
      top++;
    if (top == height)
      return SDL_Rect{0, 0, 0, 0};
    int bottom = height;
    while (std::memcmp(row(now, bottom - 1), row(was, bottom - 1), rowBytes) == 0)
      bottom--;
    int left = width;
    int right = 0;
    for (int y = top; y < bottom; y++) {
      const std::uint32_t* a = row(now, y);
      const std::uint32_t* b = row(was, y);
      for (int x = 0; x < left; x++) {
        if (a[x] != b[x]) {
          left = x;
          break;
        }
      }
      for (int x = width - 1; x >= right; x--) {
        if (a[x] != b[x]) {
          right = x + 1;
          break;
        }
      }
    }
    return SDL_Rect{left, top, right - left, bottom - top};
  }

  // Records that the window now shows image within area.
  void rememberShown(const Image& image, const SDL_Rect& area) {
    if (image.width() != shownWidth_ || image.height() != shownHeight_) {
      shownWidth_ = image.width();
      shownHeight_ = image.height();
      shown_.assign(image.data(),
                    image.data() + static_cast<std::ptrdiff_t>(shownWidth_) * shownHeight_);
      return;
    }
    for (int y = area.y; y < area.y + area.h; y++) {
      const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(y) * shownWidth_ + area.x;
      std::memcpy(shown_.data() + start, image.data() + start,
                  static_cast<std::size_t>(area.w) * sizeof(std::uint32_t));
    }
  }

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
      case SDL_QUIT:
        return {WindowEvent::CLOSE_REQUESTED};
      default:
        break;
    }
    return {WindowEvent::OTHER};
  }

  SDL_Window* window_ = nullptr;
  Uint32 id_ = 0;
  std::string driver_;  // SDL's video driver, named in reports
  // A copy of what the window shows, so that a present can send only what has changed.
  // Stale until the first present, and again after an exposure or a failed present.
  std::vector<std::uint32_t> shown_;
  int shownWidth_ = 0;
  int shownHeight_ = 0;
  const SDL_Surface* shownSurface_ = nullptr;
  bool screenStale_ = true;
};

// ---- Fonts ----

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Latin-1 code points 0-31 and 127-159 are control characters: no glyph, no advance.
bool isControl(unsigned char c) {
  return c < 32 || (c >= 127 && c < 160);
}

std::string utf8Of(unsigned char c) {
  std::string text;
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
  return text;
}

void startFontRenderer() {
  // Started once for the life of the process: faces may be closed at any time after.
  static const bool started = TTF_Init() == 0;
  if (!started)
    raiseError("Cannot start the font renderer: " + reasonFor("SDL_ttf could not start"));
}

struct FontMatch {
  std::string file;
  int index = 0;
  bool bold = false;    // whether the matched face is bold by itself
  bool italic = false;  // likewise slanted
  std::vector<std::string> families;
};

FontMatch findFont(const std::string& family, bool bold, bool italic) {
  static const bool configured = FcInit() == FcTrue;
  if (!configured)
    raiseError("Cannot read the font configuration");
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* matched = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  FontMatch match;
  FcChar8* text = nullptr;
  if (matched == nullptr || FcPatternGetString(matched, FC_FILE, 0, &text) != FcResultMatch) {
    if (matched != nullptr)
      FcPatternDestroy(matched);
    raiseError("No font is installed for the family \"" + family + "\"");
  }
  match.file = reinterpret_cast<const char*>(text);
  for (int i = 0; FcPatternGetString(matched, FC_FAMILY, i, &text) == FcResultMatch; i++)
    match.families.emplace_back(reinterpret_cast<const char*>(text));
  int value = 0;
  if (FcPatternGetInteger(matched, FC_INDEX, 0, &value) == FcResultMatch)
    match.index = value;
  match.bold = FcPatternGetInteger(matched, FC_WEIGHT, 0, &value) == FcResultMatch &&
               value >= FC_WEIGHT_DEMIBOLD;
  match.italic =
      FcPatternGetInteger(matched, FC_SLANT, 0, &value) == FcResultMatch && value != FC_SLANT_ROMAN;
  FcPatternDestroy(matched);
  return match;
}

class TtfFace : public FontFace {
 public:
  TtfFace(TTF_Font* font) : font_(font), ascent_(TTF_FontAscent(font)) {}
  ~TtfFace() override { TTF_CloseFont(font_); }
  TtfFace(const TtfFace&) = delete;
  TtfFace& operator=(const TtfFace&) = delete;

  int ascent() const override { return ascent_; }

  int textWidth(std::string_view latin1) const override {
    int width = 0;
    for (char c : latin1) {
      const unsigned char code = static_cast<unsigned char>(c);
      if (!isControl(code))
        width += advance(code);
    }
    return width;
  }

  // The board draws one character at a time, the same few characters over and over (a
  // search step repaints the whole walk), and rendering one through SDL_ttf costs several
  // times as much as blending it, so the picture of each single character is kept once made.
  RenderedText render(std::string_view latin1) const override {
    if (latin1.size() != 1)
      return renderText(latin1);
    std::optional<RenderedText>& cached = singleCharacters_[static_cast<unsigned char>(latin1[0])];
    if (!cached)
      cached = renderText(latin1);
    return *cached;
  }

 private:
  // Each character is rendered on its own and placed at the sum of the advances before it,
  // so the picture agrees exactly with textWidth. A rendered glyph's surface has its top at
  // the higher of the ascent and the glyph's own top, and its left edge at the glyph's left
  // bearing when that is negative; the glyph metrics give both.
  RenderedText renderText(std::string_view latin1) const {
    struct Piece {
      SDL_Surface* surface;
      int left;  // relative to the text's origin
      int top;   // relative to the baseline
    };
    std::vector<Piece> pieces;
    int pen = 0;
    for (char c : latin1) {
      const unsigned char code = static_cast<unsigned char>(c);
      if (isControl(code))
        continue;
      int minX = 0, maxX = 0, minY = 0, maxY = 0, step = 0;
      TTF_GlyphMetrics32(font_, code, &minX, &maxX, &minY, &maxY, &step);
      // A blank has no ink; a character of no width renders nothing.
      if (code != ' ' && code != 0xA0) {
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended(font_, utf8Of(code).c_str(), SDL_Color{255, 255, 255, 255});
        if (surface != nullptr)
          pieces.push_back({surface, pen + std::min(0, minX), -std::max(ascent_, maxY)});
      }
      pen += step;
    }
    RenderedText text;
    text.top = -ascent_;
    if (pieces.empty())
      return text;
    int right = pieces[0].left, bottom = pieces[0].top;
    text.left = pieces[0].left;
    text.top = pieces[0].top;
    for (const Piece& piece : pieces) {
      text.left = std::min(text.left, piece.left);
      text.top = std::min(text.top, piece.top);
      right = std::max(right, piece.left + piece.surface->w);
      bottom = std::max(bottom, piece.top + piece.surface->h);
    }
    text.mask.width = right - text.left;
    text.mask.height = bottom - text.top;
    text.mask.alpha.assign(static_cast<std::size_t>(text.mask.width) * text.mask.height, 0);
    for (const Piece& piece : pieces) {
      addCoverage(piece.surface, piece.left - text.left, piece.top - text.top, text.mask);
      SDL_FreeSurface(piece.surface);
    }
    return text;
  }

  int advance(unsigned char code) const {
    int step = 0;
    if (TTF_GlyphMetrics32(font_, code, nullptr, nullptr, nullptr, nullptr, &step) != 0)
      return 0;
    return step;
  }

  // The surface's alpha channel, laid into the mask at (x, y); overlapping glyphs keep the
  // larger coverage.
  static void addCoverage(SDL_Surface* surface, int x, int y, CoverageMask& mask) {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
      return;
    const bool argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    for (int row = 0; row < surface->h; row++) {
      const auto* pixels =
          reinterpret_cast<const Uint32*>(static_cast<const char*>(surface->pixels) +
                                          static_cast<std::ptrdiff_t>(row) * surface->pitch);
      std::uint8_t* out = mask.alpha.data() + static_cast<std::size_t>(y + row) * mask.width + x;
      for (int col = 0; col < surface->w; col++) {
        Uint8 alpha;
        if (argb) {
          alpha = static_cast<Uint8>(pixels[col] >> 24);
        } else {
          Uint8 r, g, b;
          SDL_GetRGBA(pixels[col], surface->format, &r, &g, &b, &alpha);
        }
        out[col] = std::max(out[col], alpha);
      }
    }
    if (SDL_MUSTLOCK(surface))
      SDL_UnlockSurface(surface);
  }

  TTF_Font* font_;
  int ascent_;
  mutable std::array<std::optional<RenderedText>, 256> singleCharacters_;  // by Latin-1 code
};

class SdlPlatform : public Platform {
 public:
  std::unique_ptr<PlatformWindow> openWindow(int width, int height,
                                             const std::string& title) override {
    return std::make_unique<SdlWindow>(width, height, title);
  }

  std::unique_ptr<FontFace> openFont(const FontRequest& request) override {
    return openSystemFont(request);
  }

  void showErrorBox(const std::string& caption, const std::string& text) override {
    // With no display the box would only fail; the console already carries the report.
    if (!displayAvailable())
      return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr);
  }
};

}  // namespace

std::unique_ptr<Platform> makeSdlPlatform() {
  return std::make_unique<SdlPlatform>();
}

std::unique_ptr<FontFace> openSystemFont(const FontRequest& request) {
  if (request.pixelSize <= 0) {
    raiseError("openFont: the font size must be positive, not " +
               std::to_string(request.pixelSize));
  }
  // "Courier" stands for the system's Courier New, which Liberation Mono replaces metrically.
  // fontconfig always answers with some face, so the family it found is checked.
  const bool courier = equalsIgnoringCase(request.family, "Courier");
  const FontMatch match =
      findFont(courier ? "Courier New" : request.family, request.bold, request.italic);
  if (courier &&
      std::none_of(match.families.begin(), match.families.end(), [](const std::string& family) {
        return equalsIgnoringCase(family, "Courier New") ||
               equalsIgnoringCase(family, "Liberation Mono");
      })) {
    raiseError("No Courier New font is installed (install the fonts-liberation2 package)");
  }
  startFontRenderer();
  SDL_ClearError();
  TTF_Font* font = TTF_OpenFontIndex(match.file.c_str(), request.pixelSize, match.index);
  if (font == nullptr)
    raiseError("Cannot open the font file " + match.file + ": " +
               reasonFor("SDL_ttf cannot read it"));
  // Kerning would move glyphs off the positions that the advances give.
  TTF_SetFontKerning(font, 0);
  int style = TTF_STYLE_NORMAL;
  if (request.bold && !match.bold)
    style |= TTF_STYLE_BOLD;
  if (request.italic && !match.italic)
    style |= TTF_STYLE_ITALIC;
  TTF_SetFontStyle(font, style);
  return std::make_unique<TtfFace>(font);
}

}  // namespace kit
