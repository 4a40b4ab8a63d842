// The FreeType rasterizer. Each character is rendered on its own with FreeType's hinting and
// anti-aliasing, and laid out as the SDL backend lays out what SDL2_ttf renders: the picture
// of a character spans its advance and its ink, from the higher of the ascent and the ink's
// top down to the lower of the font's descent and the ink's bottom.
#include "kit/freetype/freetype_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kit/error.h"
#include "kit/system_font.h"
#include "kit/text.h"

namespace kit {
namespace {

// Where Debian's fonts-liberation2 and fonts-liberation put the faces, newest first.
constexpr std::array<std::string_view, 2> FONT_FOLDERS = {
    "/usr/share/fonts/truetype/liberation2",
    "/usr/share/fonts/truetype/liberation",
};

struct Family {
  std::string_view name;
  std::string_view standsFor;  // the face it has the metrics of
  std::string_view file;       // the files' common start
};

constexpr std::array<Family, 3> FAMILIES = {{
    {"Liberation Mono", "Courier New", "LiberationMono"},
    {"Liberation Sans", "Arial", "LiberationSans"},
    {"Liberation Serif", "Times New Roman", "LiberationSerif"},
}};

// 26.6 fixed point, rounded up to whole pixels.
int ceilPixels(FT_Pos value) {
  return static_cast<int>((value + 63) >> 6);
}

FT_Library freeType() {
  // Started once for the life of the process: faces may be closed at any time after.
  static FT_Library library = [] {
    FT_Library started = nullptr;
    return FT_Init_FreeType(&started) == 0 ? started : nullptr;
  }();
  if (library == nullptr)
    raiseError("Cannot start the font renderer: FreeType could not start");
  return library;
}

std::filesystem::path faceFile(const NativeFontRequest& request) {
  const auto family = std::find_if(FAMILIES.begin(), FAMILIES.end(), [&](const Family& known) {
    return equalsIgnoringCase(request.family, known.name) ||
           equalsIgnoringCase(request.family, known.standsFor);
  });
  if (family != FAMILIES.end()) {
    const char* style = request.asked.bold ? (request.asked.italic ? "-BoldItalic" : "-Bold")
                                           : (request.asked.italic ? "-Italic" : "-Regular");
    const std::string name = std::string(family->file) + style + ".ttf";
    for (const std::string_view folder : FONT_FOLDERS) {
      std::error_code error;
      const std::filesystem::path file = std::filesystem::path(folder) / name;
      if (std::filesystem::is_regular_file(file, error))
        return file;
    }
  }
  // Nothing stands for Courier New here but Liberation Mono.
  requireCourierStandIn(
      request, [](std::string_view) { return false; }, "install the fonts-liberation2 package");
  raiseError("No font is installed for the family \"" + request.family + "\"");
}

class FreeTypeFace : public FontFace {
 public:
  explicit FreeTypeFace(FT_Face face) : face_(face) {
    const FT_Fixed scale = face->size->metrics.y_scale;
    ascent_ = ceilPixels(FT_MulFix(face->ascender, scale));
    height_ = ceilPixels(FT_MulFix(face->ascender - face->descender, scale));
  }
  ~FreeTypeFace() override { FT_Done_Face(face_); }
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;

  int ascent() const override { return ascent_; }

  int textWidth(std::string_view latin1) const override {
    int width = 0;
    for (const char c : latin1) {
      const unsigned char code = static_cast<unsigned char>(c);
      if (!isLatin1Control(code) && FT_Load_Char(face_, code, FT_LOAD_DEFAULT) == 0)
        width += advanceOfLoaded();
    }
    return width;
  }

  // Each character is placed at the sum of the advances before it, so the picture agrees
  // exactly with textWidth; overlapping characters keep the larger coverage.
  RenderedText render(std::string_view latin1) const override {
    std::vector<Glyph> glyphs;
    int pen = 0;
    for (const char c : latin1) {
      const unsigned char code = static_cast<unsigned char>(c);
      if (isLatin1Control(code) || FT_Load_Char(face_, code, FT_LOAD_DEFAULT) != 0)
        continue;
      const int advance = advanceOfLoaded();
      // A blank has no ink, nor has the soft hyphen, which only marks where a word may break;
      // a character of no width renders nothing.
      if (code != ' ' && code != 0xA0 && code != 0xAD &&
          FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) == 0)
        addGlyph(pen, advance, glyphs);
      pen += advance;
    }
    RenderedText text;
    text.top = -ascent_;
    if (glyphs.empty())
      return text;
    text.left = glyphs.front().box.left;
    text.top = glyphs.front().box.top;
    int right = glyphs.front().box.right;
    int bottom = glyphs.front().box.bottom;
    for (const Glyph& glyph : glyphs) {
      text.left = std::min(text.left, glyph.box.left);
      text.top = std::min(text.top, glyph.box.top);
      right = std::max(right, glyph.box.right);
      bottom = std::max(bottom, glyph.box.bottom);
    }
    text.mask.width = right - text.left;
    text.mask.height = bottom - text.top;
    text.mask.alpha.assign(static_cast<std::size_t>(text.mask.width) * text.mask.height, 0);
    for (const Glyph& glyph : glyphs) {
      for (int row = 0; row < glyph.ink.height; row++) {
        const std::uint8_t* in =
            glyph.ink.alpha.data() + static_cast<std::size_t>(row) * glyph.ink.width;
        std::uint8_t* out =
            text.mask.alpha.data() +
            static_cast<std::size_t>(glyph.inkTop - text.top + row) * text.mask.width +
            (glyph.inkLeft - text.left);
        for (int col = 0; col < glyph.ink.width; col++)
          out[col] = std::max(out[col], in[col]);
      }
    }
    return text;
  }

 private:
  // One character's picture: the box it spans and its ink within it, each from the text's
  // origin on the baseline.
  struct Glyph {
    PixelRect box;
    int inkLeft = 0;
    int inkTop = 0;
    CoverageMask ink;
  };

  int advanceOfLoaded() const { return static_cast<int>((face_->glyph->advance.x + 32) >> 6); }

  // The glyph just rendered, at pen.
  void addGlyph(int pen, int advance, std::vector<Glyph>& glyphs) const {
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int inkWidth = static_cast<int>(bitmap.width);
    const int inkHeight = static_cast<int>(bitmap.rows);
    const int left = std::min(0, slot->bitmap_left);
    const int right = std::max(slot->bitmap_left + inkWidth, advance);
    if (right - left <= 0)
      return;
    Glyph glyph;
    glyph.box = {pen + left, -std::max(ascent_, slot->bitmap_top), pen + right,
                 std::max(height_ - ascent_, inkHeight - slot->bitmap_top)};
    glyph.inkLeft = pen + slot->bitmap_left;
    glyph.inkTop = -slot->bitmap_top;
    glyph.ink.width = inkWidth;
    glyph.ink.height = inkHeight;
    glyph.ink.alpha.resize(static_cast<std::size_t>(inkWidth) * inkHeight);
    for (int row = 0; row < inkHeight; row++) {
      const unsigned char* in = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      std::copy(in, in + inkWidth,
                glyph.ink.alpha.begin() + static_cast<std::ptrdiff_t>(row) * inkWidth);
    }
    glyphs.push_back(std::move(glyph));
  }

  FT_Face face_;
  int ascent_ = 0;
  int height_ = 0;  // from the ascent to the descent
};

}  // namespace

std::unique_ptr<FontFace> openFreeTypeFont(const NativeFontRequest& request) {
  const std::filesystem::path file = faceFile(request);
  FT_Face face = nullptr;
  if (FT_New_Face(freeType(), file.string().c_str(), 0, &face) != 0)
    raiseError("Cannot open the font file " + file.string() + ": FreeType cannot read it");
  const std::string family = face->family_name != nullptr ? face->family_name : "";
  const bool sized =
      FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(request.asked.pixelSize) * 64, 0, 0) == 0;
  auto opened = std::make_unique<FreeTypeFace>(face);
  if (!sized)
    raiseError("Cannot open the font file " + file.string() + " at " +
               std::to_string(request.asked.pixelSize) + " pixels");
  requireCourierStandIn(
      request, [&](std::string_view standIn) { return equalsIgnoringCase(family, standIn); },
      "install the fonts-liberation2 package");
  return opened;
}

}  // namespace kit
