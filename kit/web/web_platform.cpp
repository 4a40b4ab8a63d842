// The browser platform. Everything that touches the page is in web_library.js; this file
// turns the kit's calls into calls of those functions. The waits there are Asyncify sleeps:
// the program's stack is set aside while the page goes on answering, and the call returns
// once an event or the deadline has come.
#include "kit/web/web_platform.h"

#include <emscripten.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "kit/error.h"

extern "C" {
bool quillo_window_open(int width, int height, double scale);
void quillo_window_present(const std::uint32_t* pixels, int width, int left, int top, int right,
                           int bottom);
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

// Milliseconds on the page's clock, performance.now(), which steady_clock also reads.
double pageTime(Clock::time_point when) {
  const double fromNow = std::chrono::duration<double, std::milli>(when - Clock::now()).count();
  return emscripten_get_now() + fromNow;
}

class WebWindow : public PlatformWindow {
 public:
  WebWindow(int width, int height) {
    if (!quillo_window_open(width, height, 1))
      raiseError("Cannot open the graphics window: the page has no canvas for the board");
  }

  void present(const Image& image) override {
    quillo_window_present(image.data(), image.width(), 0, 0, image.width(), image.height());
  }

  void discardPendingInput() override { quillo_window_discard_input(); }

  WindowEvent nextEvent(std::optional<Clock::time_point> deadline) override {
    for (;;) {
      int raw[3] = {WindowEvent::TIMED_OUT, 0, 0};
      quillo_window_wait(deadline ? pageTime(*deadline) : -1, raw);
      WindowEvent event;
      event.kind = static_cast<WindowEvent::Kind>(raw[0]);
      event.x = raw[1];
      event.y = raw[2];
      // The page's clock and steady_clock may differ by a rounding: the deadline is kept.
      if (event.kind != WindowEvent::TIMED_OUT || !deadline || Clock::now() >= *deadline)
        return event;
    }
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
  std::unique_ptr<PlatformWindow> openWindow(int width, int height, const std::string&) override {
    return std::make_unique<WebWindow>(width, height);
  }

  std::unique_ptr<FontFace> openFont(const FontRequest& request) override {
    if (request.pixelSize <= 0) {
      raiseError("openFont: the font size must be positive, not " +
                 std::to_string(request.pixelSize));
    }
    // "Courier" stands for Courier New, as on the desktop.
    const std::string family = request.family == "Courier" ? "Courier New" : request.family;
    return std::make_unique<WebFace>(
        quillo_font_open(family.c_str(), request.bold, request.italic, request.pixelSize));
  }

  void showErrorBox(const std::string& caption, const std::string& text) override {
    quillo_error_box(caption.c_str(), text.c_str());
  }
};

}  // namespace

std::unique_ptr<Platform> makeWebPlatform() {
  return std::make_unique<WebPlatform>();
}

void reportRunEnded(int status) {
  quillo_run_ended(status);
}

}  // namespace kit
