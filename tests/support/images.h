// Comparing pictures: a hash that pins one, and pixel-for-pixel equality of two.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "kit/image.h"

// FNV-1a over an image's pixel words, 0x00RRGGBB row by row: equal pictures, equal hashes.
// Some tests pin its values, so it stays as it is.
inline std::uint64_t imageHash(const kit::Image& image) {
  std::uint64_t hash = 14695981039346656037ull;
  const std::size_t count = static_cast<std::size_t>(image.width()) * image.height();
  for (std::size_t i = 0; i < count; i++) {
    hash ^= image.data()[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

// Whether two images have the same size and every pixel the same.
inline bool samePixels(const kit::Image& a, const kit::Image& b) {
  return a.width() == b.width() && a.height() == b.height() &&
         std::equal(a.data(), a.data() + static_cast<std::ptrdiff_t>(a.width()) * a.height(),
                    b.data());
}
