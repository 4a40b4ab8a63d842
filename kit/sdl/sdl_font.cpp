// The system font: a face that fontconfig finds, rasterized with SDL2_ttf. Neither needs a
// display, so the headless platform draws real text with it too.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "kit/error.h"
#include "kit/sdl/sdl_support.h"
#include "kit/system_font.h"
#include "kit/text.h"

namespace kit {
namespace {

using sdl::reasonFor;

std::string utf8Of(unsigned char c) {
  std::string text;
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
  return text;
}

void startFontRenderer() {
  // Started once for the life of the process: faces may be closed at any time after.
  static const bool started = TTF_Init() == 0;
  if (!started)
    raiseError("Cannot start the font renderer: " + reasonFor("SDL_ttf could not start"));
}

struct FontMatch {
  std::string file;
  int index = 0;
  bool bold = false;    // whether the matched face is bold by itself
  bool italic = false;  // likewise slanted
  std::vector<std::string> families;
};

FontMatch findFont(const std::string& family, bool bold, bool italic) {
  static const bool configured = FcInit() == FcTrue;
  if (!configured)
    raiseError("Cannot read the font configuration");
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* matched = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  FontMatch match;
  FcChar8* text = nullptr;
  if (matched == nullptr || FcPatternGetString(matched, FC_FILE, 0, &text) != FcResultMatch) {
    if (matched != nullptr)
      FcPatternDestroy(matched);
    raiseError("No font is installed for the family \"" + family + "\"");
  }
  match.file = reinterpret_cast<const char*>(text);
  for (int i = 0; FcPatternGetString(matched, FC_FAMILY, i, &text) == FcResultMatch; i++)
    match.families.emplace_back(reinterpret_cast<const char*>(text));
  int value = 0;
  if (FcPatternGetInteger(matched, FC_INDEX, 0, &value) == FcResultMatch)
    match.index = value;
  match.bold = FcPatternGetInteger(matched, FC_WEIGHT, 0, &value) == FcResultMatch &&
               value >= FC_WEIGHT_DEMIBOLD;
  match.italic =
      FcPatternGetInteger(matched, FC_SLANT, 0, &value) == FcResultMatch && value != FC_SLANT_ROMAN;
  FcPatternDestroy(matched);
  return match;
}

class TtfFace : public FontFace {
 public:
  explicit TtfFace(TTF_Font* font) : font_(font), ascent_(TTF_FontAscent(font)) {}
  ~TtfFace() override { TTF_CloseFont(font_); }
  TtfFace(const TtfFace&) = delete;
  TtfFace& operator=(const TtfFace&) = delete;

  int ascent() const override { return ascent_; }

  int textWidth(std::string_view latin1) const override {
    int width = 0;
    for (char c : latin1) {
      const unsigned char code = static_cast<unsigned char>(c);
      if (!isLatin1Control(code))
        width += advance(code);
    }
    return width;
  }

  RenderedText render(std::string_view latin1) const override { return renderText(latin1); }

 private:
  // Each character is rendered on its own and placed at the sum of the advances before it,
  // so the picture agrees exactly with textWidth. A rendered glyph's surface has its top at
  // the higher of the ascent and the glyph's own top, and its left edge at the glyph's left
  // bearing when that is negative; the glyph metrics give both.
  RenderedText renderText(std::string_view latin1) const {
    struct Piece {
      SDL_Surface* surface;
      int left;  // relative to the text's origin
      int top;   // relative to the baseline
    };
    std::vector<Piece> pieces;
    int pen = 0;
    for (char c : latin1) {
      const unsigned char code = static_cast<unsigned char>(c);
      if (isLatin1Control(code))
        continue;
      int minX = 0, maxX = 0, minY = 0, maxY = 0, step = 0;
      TTF_GlyphMetrics32(font_, code, &minX, &maxX, &minY, &maxY, &step);
      // A blank has no ink; a character of no width renders nothing.
      if (code != ' ' && code != 0xA0) {
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended(font_, utf8Of(code).c_str(), SDL_Color{255, 255, 255, 255});
        if (surface != nullptr)
          pieces.push_back({surface, pen + std::min(0, minX), -std::max(ascent_, maxY)});
      }
      pen += step;
    }
    RenderedText text;
    text.top = -ascent_;
    if (pieces.empty())
      return text;
    int right = pieces[0].left, bottom = pieces[0].top;
    text.left = pieces[0].left;
    text.top = pieces[0].top;
    for (const Piece& piece : pieces) {
      text.left = std::min(text.left, piece.left);
      text.top = std::min(text.top, piece.top);
      right = std::max(right, piece.left + piece.surface->w);
      bottom = std::max(bottom, piece.top + piece.surface->h);
    }
    text.mask.width = right - text.left;
    text.mask.height = bottom - text.top;
    text.mask.alpha.assign(static_cast<std::size_t>(text.mask.width) * text.mask.height, 0);
    for (const Piece& piece : pieces) {
      addCoverage(piece.surface, piece.left - text.left, piece.top - text.top, text.mask);
      SDL_FreeSurface(piece.surface);
    }
    return text;
  }

  int advance(unsigned char code) const {
    int step = 0;
    if (TTF_GlyphMetrics32(font_, code, nullptr, nullptr, nullptr, nullptr, &step) != 0)
      return 0;
    return step;
  }

  // The surface's alpha channel, laid into the mask at (x, y); overlapping glyphs keep the
  // larger coverage.
  static void addCoverage(SDL_Surface* surface, int x, int y, CoverageMask& mask) {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
      return;
    const bool argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    for (int row = 0; row < surface->h; row++) {
      const auto* pixels =
          reinterpret_cast<const Uint32*>(static_cast<const char*>(surface->pixels) +
                                          static_cast<std::ptrdiff_t>(row) * surface->pitch);
      std::uint8_t* out = mask.alpha.data() + static_cast<std::size_t>(y + row) * mask.width + x;
      for (int col = 0; col < surface->w; col++) {
        Uint8 alpha;
        if (argb) {
          alpha = static_cast<Uint8>(pixels[col] >> 24);
        } else {
          Uint8 r, g, b;
          SDL_GetRGBA(pixels[col], surface->format, &r, &g, &b, &alpha);
        }
        out[col] = std::max(out[col], alpha);
      }
    }
    if (SDL_MUSTLOCK(surface))
      SDL_UnlockSurface(surface);
  }

  TTF_Font* font_;
  int ascent_;
};

}  // namespace

std::unique_ptr<FontFace> openNativeFont(const NativeFontRequest& request) {
  // fontconfig always answers with some face, so the family it found is checked.
  const FontMatch match = findFont(request.family, request.asked.bold, request.asked.italic);
  requireCourierStandIn(
      request,
      [&](std::string_view standIn) {
        return std::any_of(
            match.families.begin(), match.families.end(),
            [&](const std::string& family) { return equalsIgnoringCase(family, standIn); });
      },
      "install the fonts-liberation2 package");
  startFontRenderer();
  // Opened close-on-exec, as SDL would not open it: the face keeps the file open for as long
  // as it lives, and no program started meanwhile should inherit it.
  errno = 0;
  std::FILE* file = std::fopen(match.file.c_str(), "rbe");
  if (file == nullptr) {
    const int reason = errno;
    raiseError("Cannot open the font file " + match.file + ": " +
               (reason != 0 ? std::strerror(reason) : "reason unknown"));
  }
  SDL_ClearError();
  SDL_RWops* source = SDL_RWFromFP(file, SDL_TRUE);
  if (source == nullptr) {
    std::fclose(file);
    raiseError("Cannot open the font file " + match.file + ": " +
               reasonFor("SDL cannot read from it"));
  }
  // The face closes the source when it is closed, or at once if it cannot be opened.
  TTF_Font* font = TTF_OpenFontIndexRW(source, 1, request.asked.pixelSize, match.index);
  if (font == nullptr)
    raiseError("Cannot open the font file " + match.file + ": " +
               reasonFor("SDL_ttf cannot read it"));
  // Kerning would move glyphs off the positions that the advances give.
  TTF_SetFontKerning(font, 0);
  int style = TTF_STYLE_NORMAL;
  if (request.asked.bold && !match.bold)
    style |= TTF_STYLE_BOLD;
  if (request.asked.italic && !match.italic)
    style |= TTF_STYLE_ITALIC;
  TTF_SetFontStyle(font, style);
  return std::make_unique<TtfFace>(font);
}

}  // namespace kit
