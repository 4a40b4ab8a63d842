// A font face that keeps the picture of every single character once it is made. The board
// draws one character at a time, the same few characters over and over (a search step repaints
// the whole walk), and a rasterizer takes several times as long to render one as the image
// takes to blend it.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "kit/backend.h"

namespace kit {

class GlyphCache : public FontFace {
 public:
  explicit GlyphCache(std::unique_ptr<FontFace> face) : face_(std::move(face)) {}

  int ascent() const override { return face_->ascent(); }
  int textWidth(std::string_view latin1) const override { return face_->textWidth(latin1); }
  RenderedText render(std::string_view latin1) const override {
    if (latin1.size() != 1)
      return face_->render(latin1);
    std::optional<RenderedText>& cached = singles_[static_cast<unsigned char>(latin1[0])];
    if (!cached)
      cached = face_->render(latin1);
    return *cached;
  }

 private:
  std::unique_ptr<FontFace> face_;
  mutable std::array<std::optional<RenderedText>, 256> singles_;  // by Latin-1 code
};

}  // namespace kit
