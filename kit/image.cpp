// The off-screen image: plain 0x00RRGGBB words, drawn with clipping so that no operation can
// reach outside the pixel array whatever coordinates it is given.
#include "kit/image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "kit/error.h"

namespace kit {
namespace {

constexpr double PIXEL_LIMIT = 1e9;

std::uint32_t pack(Rgb colour) {
  return (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) |
         std::uint32_t{colour.blue};
}

Rgb unpack(std::uint32_t word) {
  return {static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
          static_cast<std::uint8_t>(word)};
}

// bg + (fg - bg) * alpha / 255, rounded to nearest. Written as a weighted sum so that every
// term is non-negative; the quotient is never exactly half way since 255 is odd.
std::uint8_t mix(std::uint8_t bg, std::uint8_t fg, std::uint8_t alpha) {
  const unsigned sum = unsigned{bg} * (255u - alpha) + unsigned{fg} * alpha;
  return static_cast<std::uint8_t>((sum + 127u) / 255u);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
  return out << text;
}

std::ostream& operator<<(std::ostream& out, const PixelRect& rect) {
  return out << "columns [" << rect.left << ", " << rect.right << "), rows [" << rect.top << ", "
             << rect.bottom << ")";
}

int nearestPixel(double v) {
  if (std::isnan(v))
    return 0;
  return static_cast<int>(std::floor(std::clamp(v, -PIXEL_LIMIT, PIXEL_LIMIT) + 0.5));
}

PixelRect pixelRect(double x, double y, double width, double height) {
  // Written as "not greater" so that a NaN size covers nothing as well.
  if (!(width > 0) || !(height > 0))
    return {nearestPixel(x), nearestPixel(y), nearestPixel(x), nearestPixel(y)};
  return {nearestPixel(x), nearestPixel(y), nearestPixel(x + width), nearestPixel(y + height)};
}

Image::Image(int width, int height, Rgb background)
    : width_(width), height_(height), clip_{0, 0, width, height} {
  if (width < 0 || height < 0) {
    raiseError("Image: invalid size (" + std::to_string(width) + " x " + std::to_string(height) +
               ")");
  }
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                 pack(background));
}

Rgb Image::pixel(int x, int y) const {
  if (x < 0 || x >= width_ || y < 0 || y >= height_) {
    raiseError("Image: pixel (" + std::to_string(x) + ", " + std::to_string(y) +
               ") lies outside the image");
  }
  return unpack(pixels_[static_cast<std::size_t>(y) * width_ + x]);
}

void Image::fill(Rgb colour) {
  std::fill(pixels_.begin(), pixels_.end(), pack(colour));
}

void Image::copyFrom(const Image& source, int width, int height) {
  for (int y = 0; y < height; y++) {
    std::copy_n(source.pixels_.begin() + static_cast<std::ptrdiff_t>(y) * source.width_, width,
                pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_);
  }
}

void Image::fillRect(const PixelRect& rect, Rgb colour) {
  const int left = std::max(rect.left, clip_.left);
  const int right = std::min(rect.right, clip_.right);
  const int top = std::max(rect.top, clip_.top);
  const int bottom = std::min(rect.bottom, clip_.bottom);
  if (left >= right || top >= bottom)
    return;
  const std::uint32_t word = pack(colour);
  for (int y = top; y < bottom; y++) {
    std::uint32_t* row = pixels_.data() + static_cast<std::size_t>(y) * width_;
    std::fill(row + left, row + right, word);
  }
}

void Image::outlineRect(const PixelRect& rect, Rgb colour, int lineWidth) {
  if (rect.isEmpty())
    return;
  // The four edges of the unclipped rectangle, each clipped on its own: an edge that lies
  // outside the image or the clip is simply not seen. Each band is held within rect, so a
  // rectangle narrower than two bands comes out filled and nothing spills out of it.
  const int width = std::max(lineWidth, 1);
  const int innerTop = std::min(rect.top + width, rect.bottom);
  const int innerBottom = std::max(rect.bottom - width, rect.top);
  const int innerLeft = std::min(rect.left + width, rect.right);
  const int innerRight = std::max(rect.right - width, rect.left);
  fillRect({rect.left, rect.top, rect.right, innerTop}, colour);
  fillRect({rect.left, innerBottom, rect.right, rect.bottom}, colour);
  fillRect({rect.left, rect.top, innerLeft, rect.bottom}, colour);
  fillRect({innerRight, rect.top, rect.right, rect.bottom}, colour);
}

void Image::blend(const CoverageMask& mask, int left, int top, Rgb colour) {
  const int fromX = std::max(0, clip_.left - left);
  const int toX = std::min(mask.width, clip_.right - left);
  const int fromY = std::max(0, clip_.top - top);
  const int toY = std::min(mask.height, clip_.bottom - top);
  for (int my = fromY; my < toY; my++) {
    const std::uint8_t* coverage = mask.alpha.data() + static_cast<std::size_t>(my) * mask.width;
    std::uint32_t* row = pixels_.data() + static_cast<std::size_t>(top + my) * width_;
    for (int mx = fromX; mx < toX; mx++) {
      const std::uint8_t alpha = coverage[mx];
      if (alpha == 0)
        continue;
      std::uint32_t& word = row[left + mx];
      const Rgb bg = unpack(word);
      word = pack({mix(bg.red, colour.red, alpha), mix(bg.green, colour.green, alpha),
                   mix(bg.blue, colour.blue, alpha)});
    }
  }
}

void Image::setClip(const PixelRect& rect) {
  clip_ = {std::clamp(rect.left, 0, width_), std::clamp(rect.top, 0, height_),
           std::clamp(rect.right, 0, width_), std::clamp(rect.bottom, 0, height_)};
}

void Image::clearClip() {
  clip_ = {0, 0, width_, height_};
}

}  // namespace kit
