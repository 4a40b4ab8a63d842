// The graphics window: drawing into the off-screen image, and the two waits that show it.
#include "kit/graphics_window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "kit/color.h"
#include "kit/error.h"
#include "kit/number_text.h"

namespace kit {
namespace {

const Rgb WHITE{255, 255, 255};
const Rgb BLACK{0, 0, 0};
const char* const DEFAULT_FONT = "Courier-Plain-12";

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A plain decimal number: digits, optionally a point and more digits. No sign, no exponent.
bool parseDecimal(std::string_view text, double& value) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  auto allDigits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
  };
  if (whole.empty() || !allDigits(whole) || !allDigits(fraction) ||
      (point != std::string_view::npos && fraction.empty())) {
    return false;
  }
  return parseNumber(text, value) && std::isfinite(value);
}

// "Family-Style-Size": the family may itself hold hyphens, so style and size are the last
// two fields.
FontRequest parseFont(const std::string& font) {
  auto malformed = [&font]() {
    raiseError("setFont: malformed font description \"" + font +
               "\" (expected Family-Style-Size, e.g. \"Courier-Bold-32\")");
  };
  const std::size_t sizeDash = font.rfind('-');
  if (sizeDash == std::string::npos || sizeDash == 0)
    malformed();
  const std::size_t styleDash = font.rfind('-', sizeDash - 1);
  if (styleDash == std::string::npos || styleDash == 0)
    malformed();
  const std::string_view text = font;
  const std::string_view style = text.substr(styleDash + 1, sizeDash - styleDash - 1);
  FontRequest request;
  request.family = font.substr(0, styleDash);
  if (equalsIgnoringCase(style, "Bold")) {
    request.bold = true;
  } else if (equalsIgnoringCase(style, "Italic")) {
    request.italic = true;
  } else if (equalsIgnoringCase(style, "BoldItalic") || equalsIgnoringCase(style, "ItalicBold")) {
    request.bold = request.italic = true;
  } else if (!equalsIgnoringCase(style, "Plain")) {
    malformed();
  }
  double size = 0;
  if (!parseDecimal(text.substr(sizeDash + 1), size))
    malformed();
  request.pixelSize = nearestPixel(size);
  return request;
}

}  // namespace

GraphicsWindow::GraphicsWindow(double width, double height)
    : image_(std::max(nearestPixel(width), 0), std::max(nearestPixel(height), 0), WHITE),
      color_(BLACK),
      pauseScale_(pauseScaleFromEnvironment()) {
  if (image_.width() < 1 || image_.height() < 1) {
    std::ostringstream message;
    message << "GraphicsWindow: the drawing area must be at least one pixel wide and high, not "
            << width << " x " << height;
    raiseError(message.str());
  }
  window_ = platform().openWindow(image_.width(), image_.height(), "Quillo");
  // The window comes up white and empty rather than with whatever the screen held.
  present();
}

GraphicsWindow::~GraphicsWindow() = default;

void GraphicsWindow::erase() {
  image_.fill(WHITE);
}

void GraphicsWindow::setColor(std::string color) {
  color_ = parseColor(color);
}

void GraphicsWindow::setFont(std::string font) {
  font_ = faceFor(font);
  fontChosen_ = true;
}

const FontFace* GraphicsWindow::faceFor(const std::string& font) const {
  const auto cached = fonts_.find(font);
  if (cached != fonts_.end())
    return cached->second.get();
  const FontRequest request = parseFont(font);
  // A size that rounds to nothing selects no face: its text measures 0 and draws nothing.
  std::unique_ptr<FontFace> face =
      request.pixelSize > 0 ? platform().openFont(request) : std::unique_ptr<FontFace>{};
  return fonts_.emplace(font, std::move(face)).first->second.get();
}

const FontFace* GraphicsWindow::currentFont() const {
  if (!fontChosen_) {
    font_ = faceFor(DEFAULT_FONT);
    fontChosen_ = true;
  }
  return font_;
}

void GraphicsWindow::fillRectangle(double x, double y, double width, double height) {
  image_.fillRect(pixelRect(x, y, width, height), color_);
}

void GraphicsWindow::outlineRectangle(double x, double y, double width, double height) {
  image_.outlineRect(pixelRect(x, y, width, height), color_);
}

void GraphicsWindow::drawText(std::string text, double x, double y) {
  const FontFace* face = currentFont();
  if (face == nullptr)
    return;
  const RenderedText rendered = face->render(text);
  image_.blend(rendered.mask, nearestPixel(x) + rendered.left, nearestPixel(y) + rendered.top,
               color_);
}

void GraphicsWindow::setClip(double x, double y, double width, double height) {
  image_.setClip(pixelRect(x, y, width, height));
}

void GraphicsWindow::clearClip() {
  image_.clearClip();
}

double GraphicsWindow::textWidth(std::string text) const {
  const FontFace* face = currentFont();
  return face == nullptr ? 0 : face->textWidth(text);
}

double GraphicsWindow::fontAscent() const {
  const FontFace* face = currentFont();
  return face == nullptr ? 0 : face->ascent();
}

void GraphicsWindow::present() {
  window_->present(image_);
}

void GraphicsWindow::handle(const WindowEvent& event) {
  switch (event.kind) {
    case WindowEvent::EXPOSED:
      // The screen keeps no copy of the window's contents: show it again.
      present();
      break;
    case WindowEvent::CLOSE_REQUESTED:
      throw WindowClosed{};
    default:
      break;
  }
}

void GraphicsWindow::pause(double milliseconds) {
  // The deadline is taken before presenting, so that the time the screen takes is part of
  // the pause rather than added to it.
  const double scaled = milliseconds > 0 ? std::floor(milliseconds * pauseScale_) : 0;
  // Held below a few decades so that the deadline cannot overflow the clock.
  const auto length = std::chrono::milliseconds(static_cast<long long>(std::min(scaled, 1e12)));
  const Clock::time_point deadline = Clock::now() + length;
  present();
  for (;;) {
    const WindowEvent event = window_->nextEvent(deadline);
    if (event.kind == WindowEvent::TIMED_OUT)
      return;
    handle(event);
  }
}

void GraphicsWindow::waitForClick() {
  present();
  // Only a click that starts during this wait counts.
  window_->discardPendingInput();
  bool pressed = false;
  for (;;) {
    const WindowEvent event = window_->nextEvent(std::nullopt);
    if (event.kind == WindowEvent::MOUSE_PRESSED) {
      pressed = true;
    } else if (event.kind == WindowEvent::MOUSE_RELEASED) {
      if (pressed)
        return;
    } else {
      handle(event);
    }
  }
}

double pauseScaleFromEnvironment() {
  const char* setting = std::getenv("QUILLO_PAUSE_SCALE");
  if (setting == nullptr || *setting == '\0')
    return 1;
  const std::string_view text = setting;
  double scale = 0;
  if (!parseNumber(text, scale) || !std::isfinite(scale) || scale < 0) {
    raiseError("QUILLO_PAUSE_SCALE must be a non-negative number, not \"" + std::string(text) +
               "\"");
  }
  return scale;
}

}  // namespace kit
