// The graphics window: drawing into the off-screen image, and the two waits that show it.
#include "kit/graphics_window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

#include "kit/backend.h"
#include "kit/color.h"
#include "kit/error.h"
#include "kit/glyph_cache.h"
#include "kit/number_text.h"
#include "kit/text.h"

namespace kit {
namespace {

const Rgb WHITE{255, 255, 255};
const Rgb BLACK{0, 0, 0};
const char* const DEFAULT_FONT = "Courier-Plain-12";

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
// two fields. The face is opened at zoom times the size.
FontRequest parseFont(const std::string& font, double zoom) {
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
  request.pixelSize = nearestPixel(size * zoom);
  return request;
}

// The part of a rectangle that lies inside another.
PixelRect intersection(const PixelRect& a, const PixelRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

bool contains(const PixelRect& outer, const PixelRect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// A zoom is checked before the image is made, which it sizes.
double checkedZoom(double zoom) {
  if (!(zoom > 0) || !std::isfinite(zoom)) {
    std::ostringstream message;
    message << "GraphicsWindow: the zoom must be a positive number, not " << zoom;
    raiseError(message.str());
  }
  return zoom;
}

// Beyond this many separate rectangles drawn between two presents, they are merged into one.
constexpr std::size_t MAX_DRAWN_RECTS = 512;

// Marks a wait as under way for as long as it lasts, however it ends.
class Waiting {
 public:
  explicit Waiting(bool& flag) : flag_(flag) { flag_ = true; }
  ~Waiting() { flag_ = false; }
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;

 private:
  bool& flag_;
};

}  // namespace

GraphicsWindow::GraphicsWindow(double width, double height, const WindowOptions& options)
    : image_(std::max(nearestPixel(width * checkedZoom(options.zoom)), 0),
             std::max(nearestPixel(height * checkedZoom(options.zoom)), 0), WHITE),
      color_(BLACK),
      zoom_(options.zoom),
      // A one-unit line is as thick as the zoom, to the nearest pixel, so that a zoomed board
      // is the same drawing as at zoom 1 rather than a lighter one; never thinner than a pixel.
      lineWidth_(std::max(1, nearestPixel(options.zoom))),
      pauseScale_(options.pauseScale),
      clip_{0, 0, image_.width(), image_.height()} {
  if (image_.width() < 1 || image_.height() < 1) {
    std::ostringstream message;
    message << "GraphicsWindow: the drawing area must be at least one pixel wide and high, not "
            << width << " x " << height;
    raiseError(message.str());
  }
  setPauseScale(options.pauseScale);
  shown_.assign(image_.data(),
                image_.data() + static_cast<std::ptrdiff_t>(image_.width()) * image_.height());
  window_ = platform().openWindow(image_.width(), image_.height(), options.title);
  // The window comes up white and empty rather than with whatever the screen held.
  presentWhole();
}

GraphicsWindow::~GraphicsWindow() {
  // Whatever was drawn after the last wait never reached a screen; a recording still ends
  // on it.
  window_->closing(image_, takeChanged());
}

bool GraphicsWindow::resize(double width, double height) {
  const int pixelsWide = nearestPixel(width * zoom_);
  const int pixelsHigh = nearestPixel(height * zoom_);
  if (pixelsWide < 1 || pixelsHigh < 1)
    return false;
  if (pixelsWide == image_.width() && pixelsHigh == image_.height())
    return true;
  if (!window_->resize(pixelsWide, pixelsHigh))
    return false;
  Image resized(pixelsWide, pixelsHigh, WHITE);
  const int keptWide = std::min(pixelsWide, image_.width());
  const int keptHigh = std::min(pixelsHigh, image_.height());
  resized.copyFrom(image_, keptWide, keptHigh);
  image_ = std::move(resized);
  clearClip();
  shown_.assign(image_.data(),
                image_.data() + static_cast<std::ptrdiff_t>(image_.width()) * image_.height());
  drawn_.clear();
  presentWhole();
  return true;
}

void GraphicsWindow::erase() {
  image_.fill(WHITE);
  noteDrawn({0, 0, image_.width(), image_.height()});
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
  const FontRequest request = parseFont(font, zoom_);
  // A size that rounds to nothing selects no face: its text measures 0 and draws nothing.
  std::unique_ptr<FontFace> face;
  if (request.pixelSize > 0)
    face = std::make_unique<GlyphCache>(platform().openFont(request));
  return fonts_.emplace(font, std::move(face)).first->second.get();
}

const FontFace* GraphicsWindow::currentFont() const {
  if (!fontChosen_) {
    font_ = faceFor(DEFAULT_FONT);
    fontChosen_ = true;
  }
  return font_;
}

PixelRect GraphicsWindow::toPixels(double x, double y, double width, double height) const {
  return pixelRect(x * zoom_, y * zoom_, width * zoom_, height * zoom_);
}

void GraphicsWindow::noteDrawn(const PixelRect& rect) {
  const PixelRect reached = intersection(rect, clip_);
  if (reached.isEmpty())
    return;
  // A cell is drawn as a square and then boxes and text inside it: those need no rectangle of
  // their own.
  if (!drawn_.empty() && contains(drawn_.back(), reached))
    return;
  while (!drawn_.empty() && contains(reached, drawn_.back()))
    drawn_.pop_back();
  drawn_.push_back(reached);
  if (drawn_.size() > MAX_DRAWN_RECTS) {
    PixelRect all;
    for (const PixelRect& each : drawn_)
      all = unite(all, each);
    drawn_.assign(1, all);
  }
}

void GraphicsWindow::fillRectangle(double x, double y, double width, double height) {
  const PixelRect rect = toPixels(x, y, width, height);
  image_.fillRect(rect, color_);
  noteDrawn(rect);
}

void GraphicsWindow::outlineRectangle(double x, double y, double width, double height) {
  const PixelRect rect = toPixels(x, y, width, height);
  image_.outlineRect(rect, color_, lineWidth_);
  noteDrawn(rect);
}

void GraphicsWindow::drawText(std::string text, double x, double y) {
  const FontFace* face = currentFont();
  if (face == nullptr)
    return;
  const RenderedText rendered = face->render(text);
  const int left = nearestPixel(x * zoom_) + rendered.left;
  const int top = nearestPixel(y * zoom_) + rendered.top;
  if (smoothText_) {
    image_.blend(rendered.mask, left, top, color_);
  } else {
    CoverageMask crisp = rendered.mask;
    for (std::uint8_t& alpha : crisp.alpha)
      alpha = alpha >= 128 ? 255 : 0;
    image_.blend(crisp, left, top, color_);
  }
  noteDrawn({left, top, left + rendered.mask.width, top + rendered.mask.height});
}

void GraphicsWindow::setClip(double x, double y, double width, double height) {
  const PixelRect rect = toPixels(x, y, width, height);
  image_.setClip(rect);
  clip_ = intersection(rect, {0, 0, image_.width(), image_.height()});
}

void GraphicsWindow::clearClip() {
  image_.clearClip();
  clip_ = {0, 0, image_.width(), image_.height()};
}

double GraphicsWindow::textWidth(std::string text) const {
  const FontFace* face = currentFont();
  return face == nullptr ? 0 : face->textWidth(text) / zoom_;
}

double GraphicsWindow::fontAscent() const {
  const FontFace* face = currentFont();
  return face == nullptr ? 0 : face->ascent() / zoom_;
}

PixelRect GraphicsWindow::takeChanged() {
  const int width = image_.width();
  PixelRect changed;
  for (const PixelRect& rect : drawn_) {
    // The rows and columns within rect where the image differs from what was shown.
    PixelRect differs{rect.right, rect.bottom, rect.left, rect.top};
    const std::size_t rowBytes = static_cast<std::size_t>(rect.right - rect.left) * 4;
    for (int y = rect.top; y < rect.bottom; y++) {
      const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(y) * width + rect.left;
      const std::uint32_t* now = image_.data() + start;
      std::uint32_t* was = shown_.data() + start;
      if (std::memcmp(now, was, rowBytes) == 0)
        continue;
      differs.top = std::min(differs.top, y);
      differs.bottom = y + 1;
      int x = 0;
      while (now[x] == was[x])
        x++;
      differs.left = std::min(differs.left, rect.left + x);
      int end = rect.right - rect.left;
      while (now[end - 1] == was[end - 1])
        end--;
      differs.right = std::max(differs.right, rect.left + end);
      std::memcpy(was, now, rowBytes);
    }
    if (!differs.isEmpty())
      changed = unite(changed, differs);
  }
  drawn_.clear();
  return changed;
}

void GraphicsWindow::present() {
  window_->present(image_, takeChanged());
}

void GraphicsWindow::presentWhole() {
  takeChanged();
  window_->present(image_, {0, 0, image_.width(), image_.height()});
}

void GraphicsWindow::handle(const WindowEvent& event) {
  switch (event.kind) {
    case WindowEvent::EXPOSED:
      // The screen keeps no copy of the window's contents: show it again.
      presentWhole();
      break;
    case WindowEvent::CLOSE_REQUESTED:
      throw WindowClosed{};
    case WindowEvent::KEY_PRESSED:
      if (keyHandler_)
        keyHandler_(event.key);
      break;
    case WindowEvent::STEP_CHOSEN:
      if (stepHandler_)
        stepHandler_(event.step);
      break;
    default:
      return;
  }
  // A handler that drew (taking the board to another step, say) is shown at once, whether the
  // wait goes on for a while or holds.
  if (!drawn_.empty())
    present();
}

void GraphicsWindow::pause(double milliseconds) {
  // The pause runs from here: the time that finding what changed and presenting it take is
  // part of it rather than added to it, and so is the time of the titles sent since the last
  // wait.
  const Clock::time_point began = now();
  const Waiting waiting(waiting_);
  // The whole milliseconds asked for, times the scale, to the nearest microsecond: a scale
  // below 1 shortens a 20 ms pause to a fraction of a millisecond rather than to nothing.
  const double whole = milliseconds > 0 ? std::floor(milliseconds) : 0;
  // Held below a few decades so that the deadline cannot overflow the clock.
  const double microseconds = std::min(std::round(whole * pauseScale_ * 1000), 1e15);
  const auto length = std::chrono::microseconds(static_cast<long long>(microseconds));
  Clock::time_point deadline = began + length - std::exchange(titleTime_, Clock::duration::zero());
  window_->present(image_, takeChanged());
  // The scale the deadline stands for: a new one stretches or shrinks what is left.
  double scale = pauseScale_;
  for (;;) {
    if (holding()) {
      // What was left of the pause is kept for when it goes on.
      const Clock::duration left = std::max(deadline - now(), Clock::duration::zero());
      while (holding())
        handle(window_->nextEvent(std::nullopt));
      deadline = now() + left;
    }
    if (pauseScale_ != scale) {
      const std::chrono::duration<double, std::milli> left =
          std::max(deadline - now(), Clock::duration::zero());
      const double rescaled = scale > 0 ? std::min(left.count() * pauseScale_ / scale, 1e12) : 0;
      deadline = now() + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double, std::milli>(rescaled));
      scale = pauseScale_;
      continue;  // a step or a pause may have come with the new scale
    }
    const WindowEvent event = window_->nextEvent(deadline);
    if (event.kind == WindowEvent::TIMED_OUT) {
      if (paused_ && steps_ > 0)
        steps_--;
      return;
    }
    handle(event);
  }
}

void GraphicsWindow::waitForClick() {
  const Waiting waiting(waiting_);
  // A wait of no set length has no time to take a title's off.
  titleTime_ = Clock::duration::zero();
  present();
  // Only a click that starts during this wait counts.
  window_->discardPendingInput();
  // Whatever way the wait is left, a later endClickWait does not reach back into it.
  struct ClickWait {
    GraphicsWindow& window;
    explicit ClickWait(GraphicsWindow& w) : window(w) {
      window.waitingForClick_ = true;
      window.clickWaitEnded_ = false;
    }
    ~ClickWait() { window.waitingForClick_ = window.clickWaitEnded_ = false; }
  } clickWait(*this);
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
      if (clickWaitEnded_)
        return;
    }
  }
}

void GraphicsWindow::setKeyHandler(std::function<void(Key)> handler) {
  keyHandler_ = std::move(handler);
}

void GraphicsWindow::setStepHandler(std::function<void(long)> handler) {
  stepHandler_ = std::move(handler);
}

void GraphicsWindow::setPaused(bool paused) {
  paused_ = paused;
  steps_ = 0;
}

void GraphicsWindow::step() {
  if (paused_)
    steps_++;
}

void GraphicsWindow::setPauseScale(double scale) {
  if (!(scale >= 0) || !std::isfinite(scale)) {
    std::ostringstream message;
    message << "GraphicsWindow: the pause scale must be a non-negative number, not " << scale;
    raiseError(message.str());
  }
  pauseScale_ = scale;
}

void GraphicsWindow::setTitle(const std::string& title) {
  if (waiting_) {
    window_->setTitle(title);
    return;
  }
  const Clock::time_point start = now();
  window_->setTitle(title);
  titleTime_ += now() - start;
}

void GraphicsWindow::drawOffThePause(const std::function<void()>& work) {
  if (waiting_) {
    work();
    return;
  }
  const Clock::time_point start = now();
  work();
  titleTime_ += now() - start;
}

Clock::time_point GraphicsWindow::now() const {
  return window_->now();
}

void GraphicsWindow::showStepPosition(long position, long reached) {
  window_->showStepPosition(position, reached);
}

void GraphicsWindow::showPanelText(bool open, bool shaded, const std::string& text, bool atOnce) {
  window_->showPanelText(open, shaded, text, atOnce);
}

void GraphicsWindow::markStep(long step, int mark) {
  window_->markStep(step, mark);
}

}  // namespace kit
