// A GIF animation decoded with giflib: each frame with its delay, its colours and its pixels,
// and the screens a viewer shows, each frame drawn over the one before (a recording's frames
// all leave their picture in place, and a frame's transparent pixels leave the screen as it
// was).
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/image.h"

// A frame's pixel that is transparent: the screen keeps what it showed there.
inline constexpr std::uint32_t TRANSPARENT_PIXEL = 0xFF000000;

struct GifFrame {
  int delay = 0;  // hundredths of a second
  int disposal = DISPOSAL_UNSPECIFIED;
  kit::PixelRect rect;                // where the frame's own pixels lie
  bool ownColorMap = false;           // whether it brings a colour map of its own
  std::vector<kit::Rgb> colors;       // the entries of the map it uses
  std::vector<std::uint32_t> pixels;  // its own, 0x00RRGGBB row by row, or TRANSPARENT_PIXEL
};

// The whole screen as a viewer shows it.
struct GifScreen {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  kit::Rgb pixel(int x, int y) const {
    const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
            static_cast<std::uint8_t>(p)};
  }
};

struct GifAnimation {
  int width = 0;
  int height = 0;
  bool loopsForever = false;  // a NETSCAPE2.0 block with loop count 0
  std::vector<GifFrame> frames;

  // Each frame's delay, in hundredths of a second, in order.
  std::vector<int> delays() const {
    std::vector<int> all;
    for (const GifFrame& frame : frames)
      all.push_back(frame.delay);
    return all;
  }

  // Calls show(index, frame, screen) with the screen after each frame in turn.
  template <typename Show>
  void play(Show&& show) const {
    GifScreen screen{width, height,
                     std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0)};
    for (std::size_t i = 0; i < frames.size(); i++) {
      const GifFrame& frame = frames[i];
      const int w = frame.rect.right - frame.rect.left;
      for (int y = frame.rect.top; y < frame.rect.bottom; y++) {
        for (int x = frame.rect.left; x < frame.rect.right; x++) {
          const std::uint32_t pixel =
              frame.pixels[static_cast<std::size_t>(y - frame.rect.top) * w + x - frame.rect.left];
          if (pixel != TRANSPARENT_PIXEL)
            screen.pixels[static_cast<std::size_t>(y) * width + x] = pixel;
        }
      }
      show(i, frame, static_cast<const GifScreen&>(screen));
    }
  }
};

// Whether a screen shows exactly the image: its size, and every pixel. A failure names how
// many pixels differ and where the first of them lies.
inline testing::AssertionResult sameScreen(const GifScreen& screen, const kit::Image& image) {
  if (screen.width != image.width() || screen.height != image.height())
    return testing::AssertionFailure()
           << "the screen is " << screen.width << " x " << screen.height;
  int differing = 0;
  testing::Message first;
  for (int y = 0; y < image.height(); y++) {
    for (int x = 0; x < image.width(); x++) {
      if (screen.pixel(x, y) == image.pixel(x, y))
        continue;
      if (differing++ == 0) {
        first << "at (" << x << ", " << y << ") the screen shows " << screen.pixel(x, y) << ", not "
              << image.pixel(x, y);
      }
    }
  }
  if (differing != 0)
    return testing::AssertionFailure() << differing << " pixels differ; first " << first;
  return testing::AssertionSuccess();
}

inline std::uint32_t packed(const GifColorType& c) {
  return static_cast<std::uint32_t>(c.Red) << 16 | static_cast<std::uint32_t>(c.Green) << 8 |
         c.Blue;
}

// Throws std::runtime_error when the file does not decode.
inline GifAnimation decodeGif(const std::filesystem::path& file) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(file.string().c_str(), &error);
  if (gif == nullptr)
    throw std::runtime_error("cannot open " + file.string() + ": " + GifErrorString(error));
  if (DGifSlurp(gif) != GIF_OK) {
    const std::string reason = GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    throw std::runtime_error("cannot decode " + file.string() + ": " + reason);
  }
  GifAnimation animation;
  animation.width = gif->SWidth;
  animation.height = gif->SHeight;
  for (int i = 0; i < gif->ImageCount; i++) {
    const SavedImage& image = gif->SavedImages[i];
    for (int e = 0; e + 1 < image.ExtensionBlockCount; e++) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0" &&
          next.ByteCount == 3 && next.Bytes[0] == 1) {
        animation.loopsForever = next.Bytes[1] == 0 && next.Bytes[2] == 0;
      }
    }
    GifFrame frame;
    GraphicsControlBlock control;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
      frame.delay = control.DelayTime;
      frame.disposal = control.DisposalMode;
    }
    const GifImageDesc& desc = image.ImageDesc;
    frame.rect = {desc.Left, desc.Top, desc.Left + desc.Width, desc.Top + desc.Height};
    frame.ownColorMap = desc.ColorMap != nullptr;
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr)
      throw std::runtime_error("frame " + std::to_string(i) + " has no colour map");
    for (int c = 0; c < map->ColorCount; c++)
      frame.colors.push_back({map->Colors[c].Red, map->Colors[c].Green, map->Colors[c].Blue});
    for (int p = 0; p < desc.Width * desc.Height; p++) {
      const GifByteType index = image.RasterBits[p];
      if (index >= map->ColorCount)
        throw std::runtime_error("frame " + std::to_string(i) + " indexes past its map");
      frame.pixels.push_back(index == control.TransparentColor ? TRANSPARENT_PIXEL
                                                               : packed(map->Colors[index]));
    }
    animation.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &error);
  return animation;
}
