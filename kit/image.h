// The off-screen image that every drawing operation paints into. It is plain memory, so it
// can be drawn and inspected with no window; a window only ever shows a copy of it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

namespace kit {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& colour);

// A rectangle of whole pixels: columns [left, right) and rows [top, bottom).
// Empty when right <= left or bottom <= top.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool isEmpty() const { return right <= left || bottom <= top; }
  bool operator==(const PixelRect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PixelRect& rect);

// The pixel boundary nearest to a position in window units: floor(v + 0.5). Values far
// outside any image are held to +-1e9 (and NaN goes to 0), so later arithmetic cannot overflow.
int nearestPixel(double v);

// The smallest rectangle holding both; an empty one adds nothing.
inline PixelRect unite(const PixelRect& a, const PixelRect& b) {
  if (a.isEmpty())
    return b;
  if (b.isEmpty())
    return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// The pixels covered by a rectangle given in window units: each edge goes to the nearest
// pixel boundary, so (x, y, w, h) covers columns round(x) .. round(x + w) - 1.
// A zero or negative width or height covers nothing.
PixelRect pixelRect(double x, double y, double width, double height);

// Coverage of a piece of text: one byte per pixel, 0 (none) to 255 (full).
struct CoverageMask {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> alpha;  // row by row, width * height bytes
};

class Image {
 public:
  Image(int width, int height, Rgb background);

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb pixel(int x, int y) const;  // (x, y) must lie inside the image

  // Pixels as 0x00RRGGBB words, row by row: the layout a window surface takes directly.
  const std::uint32_t* data() const { return pixels_.data(); }

  // The whole image, whatever the clip.
  void fill(Rgb colour);
  // These three clip to the image and to the clip rectangle.
  void fillRect(const PixelRect& rect, Rgb colour);
  // The inside edge of rect, lineWidth pixels wide (at least 1): a band along each side, within
  // rect. Bands that meet, on a rectangle narrower than two of them, fill it.
  void outlineRect(const PixelRect& rect, Rgb colour, int lineWidth = 1);
  // Blends colour over the image where the mask covers it, mask's top-left at (left, top).
  void blend(const CoverageMask& mask, int left, int top, Rgb colour);

  // The top-left width x height pixels of source, put at the same place here (both must hold
  // them); the clip plays no part.
  void copyFrom(const Image& source, int width, int height);
  // Until clearClip, drawing reaches only the pixels of rect (an empty rect: none at all).
  void setClip(const PixelRect& rect);
  void clearClip();

 private:
  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;
  PixelRect clip_;  // the pixels drawing may reach, always within the image
};

}  // namespace kit
