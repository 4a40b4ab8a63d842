// The browser platform: the page's canvas and its events, text from the browser's font
// engine, and the page's error dialog. Everything that touches the page is in
// web_library.js; this file turns the kit's calls into calls of those functions. The waits
// there are Asyncify sleeps: the program's stack is set aside while the page goes on
// answering, and the call returns once an event or the deadline has come.
// Supplies: the canvas with mouse and keys, the browser's text, the dialog, devicePixelRatio
// as the desktop's scale, and the page's slider with its marks. Lacks: a console to wait on.
#include <emscripten.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "kit/backend.h"
#include "kit/error.h"
#include "kit/web/web_platform.h"

extern "C" {
bool quillo_window_open(int width, int height, double scale);
void quillo_window_resize(int width, int height, double scale);
void quillo_window_present(const std::uint32_t* pixels, int width, int left, int top, int right,
                           int bottom);
void quillo_window_set_title(const char* title);
void quillo_window_step_position(int position, int reached);
void quillo_window_step_mark(int step, int mark);
void quillo_window_panel_text(bool open, bool shaded, const char* text, bool atOnce);
void quillo_window_discard_input();
void quillo_window_wait(double deadline, int* event);
int quillo_font_open(const char* family, bool bold, bool italic, int pixelSize);
int quillo_font_ascent(int font);
int quillo_font_text_width(int font, const char* text, int length);
void quillo_font_render(int font, const char* text, int length, int* mask);
void quillo_font_coverage(std::uint8_t* alpha);
void quillo_error_box(const char* caption, const char* text);
double quillo_desktop_scale();
void quillo_run_ended(int status);
}

namespace kit {
namespace {

// A time on the page's clock, performance.now(), in milliseconds.
double pageTime(Clock::time_point when) {
  return emscripten_get_now() +
         std::chrono::duration<double, std::milli>(when - Clock::now()).count();
}

class WebWindow : public PlatformWindow {
 public:
  WebWindow(int width, int height, const std::string& title) {
    // The canvas shows one of its pixels per device pixel: the drawing area's size in the
    // page's own units is its size in pixels over the device pixel ratio.
    if (!quillo_window_open(width, height, quillo_desktop_scale()))
      raiseError("Cannot open the graphics window: the page has no canvas for the board");
    setTitle(title);
  }

  void present(const Image& image, const PixelRect& changed) override {
    quillo_window_present(image.data(), image.width(), changed.left, changed.top, changed.right,
                          changed.bottom);
  }

  void setTitle(const std::string& title) override { quillo_window_set_title(title.c_str()); }

  bool resize(int width, int height) override {
    quillo_window_resize(width, height, quillo_desktop_scale());
    return true;
  }

  // The page's slider counts in 32 bits, as the page's events do: a show longer than that (two
  // years at the normal pace) is not one a page will see.
  void showStepPosition(long position, long reached) override {
    quillo_window_step_position(static_cast<int>(position), static_cast<int>(reached));
  }

  void markStep(long step, int mark) override {
    quillo_window_step_mark(static_cast<int>(step), mark);
  }

  void showPanelText(bool open, bool shaded, const std::string& text, bool atOnce) override {
    quillo_window_panel_text(open, shaded, text.c_str(), atOnce);
  }

  void discardPendingInput() override { quillo_window_discard_input(); }

  // The page aims its own timers at the deadline and ends on it, so the wait is handed over
  // whole: a sleep of the last stretch would hold the page's only thread.
  WindowEvent nextEvent(std::optional<Clock::time_point> deadline) override {
    for (;;) {
      const WindowEvent event = wait(deadline ? pageTime(*deadline) : -1);
      // steady_clock reads the same clock, but a rounding must not end a pause early.
      if (event.kind != WindowEvent::TIMED_OUT || !deadline || Clock::now() >= *deadline)
        return event;
    }
  }

 protected:
  WindowEvent waitEvent(int timeoutMs) override {
    return wait(timeoutMs < 0 ? -1 : emscripten_get_now() + timeoutMs);
  }

 private:
  static WindowEvent wait(double deadline) {
    int raw[4] = {WindowEvent::TIMED_OUT, 0, 0, static_cast<int>(Key::OTHER)};
    quillo_window_wait(deadline, raw);
    WindowEvent event;
    event.kind = static_cast<WindowEvent::Kind>(raw[0]);
    event.x = raw[1];
    event.y = raw[2];
    event.key = static_cast<Key>(raw[3]);
    // The slider's step comes where a mouse event has its x.
    if (event.kind == WindowEvent::STEP_CHOSEN)
      event.step = raw[1];
    return event;
  }
};

class WebFace : public FontFace {
 public:
  explicit WebFace(int id) : id_(id), ascent_(quillo_font_ascent(id)) {}

  int ascent() const override { return ascent_; }

  int textWidth(std::string_view latin1) const override {
    return quillo_font_text_width(id_, latin1.data(), static_cast<int>(latin1.size()));
  }

  RenderedText render(std::string_view latin1) const override {
    int shape[4] = {0, 0, 0, 0};
    quillo_font_render(id_, latin1.data(), static_cast<int>(latin1.size()), shape);
    RenderedText text;
    text.mask.width = shape[0];
    text.mask.height = shape[1];
    text.left = shape[2];
    text.top = shape[3];
    text.mask.alpha.resize(static_cast<std::size_t>(shape[0]) * static_cast<std::size_t>(shape[1]));
    quillo_font_coverage(text.mask.alpha.data());
    return text;
  }

 private:
  int id_;
  int ascent_;
};

class WebPlatform : public Platform {
 public:
  std::unique_ptr<PlatformWindow> openWindow(int width, int height,
                                             const std::string& title) override {
    return std::make_unique<WebWindow>(width, height, title);
  }

  void showErrorBox(const std::string& caption, const std::string& text) override {
    quillo_error_box(caption.c_str(), text.c_str());
  }

  double desktopScale() override { return quillo_desktop_scale(); }
};

}  // namespace

std::unique_ptr<Platform> makeDefaultPlatform() {
  return std::make_unique<WebPlatform>();
}

// The size is pixels per em here too, as on the desktop.
std::unique_ptr<FontFace> openNativeFont(const NativeFontRequest& request) {
  return std::make_unique<WebFace>(quillo_font_open(request.family.c_str(), request.asked.bold,
                                                    request.asked.italic, request.asked.pixelSize));
}

void reportRunEnded(int status) {
  quillo_run_ended(status);
}

}  // namespace kit
