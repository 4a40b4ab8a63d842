// The GIF encoder of the recordings: frames of a canvas written as they come into an animated
// GIF that loops for ever, each frame the part of the canvas that changed since the last.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kit/image.h"

namespace kit {

// The picture that frames are taken from: a copy of a presented image.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row, as the image holds them
  const std::uint32_t* row(int y) const {
    return pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
  }
};

// Writes the GIF stream into file, which it does not own: its screen and global colour map come
// from the first frame; every later frame uses the global map when it holds all of the frame's
// colours, and a map of its own otherwise. Exact up to 256 colours a frame; beyond, each colour
// gets the nearest entry of the frame's palette. Raises ErrorException, with refusal followed by
// the encoder's reason, when the encoder fails; a write that fails is left in the file's own
// state for its owner to find.
class GifEncoder {
 public:
  GifEncoder(std::FILE* file, std::string refusal);
  ~GifEncoder();
  GifEncoder(const GifEncoder&) = delete;
  GifEncoder& operator=(const GifEncoder&) = delete;

  // One frame: rect of canvas (its top-left pixel alone when rect is empty) shown for delay
  // hundredths of a second.
  void addFrame(const Picture& canvas, PixelRect rect, int delay);

  // Writes the trailer.
  void close();

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

}  // namespace kit
