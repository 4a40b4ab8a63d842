// The system's fonts through GDI: whole-pixel metrics from the font's own tables, and each
// glyph's coverage as GDI's anti-aliased outline bitmap. A font of N pixels is asked for with
// an em height of N pixels (a negative height to CreateFont), which is what N pixels per em
// means for the FreeType faces on Linux.
#include "kit/win32/windows_api.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/backend.h"
#include "kit/error.h"
#include "kit/system_font.h"
#include "kit/text.h"
#include "kit/win32/win32_text.h"

namespace kit {
namespace {

// Face names as GDI reports them, compared without regard to case.
bool sameFaceName(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
         });
}

bool isBlank(unsigned char c) {
  return c == ' ' || c == 0xA0;
}

// A big-endian number of a TrueType table, as GetFontData reads it; nothing if the face has
// no such table.
std::optional<int> fontTableValue(HDC dc, const char (&tag)[5], DWORD offset, bool isSigned) {
  const DWORD table = static_cast<DWORD>(tag[0]) | static_cast<DWORD>(tag[1]) << 8 |
                      static_cast<DWORD>(tag[2]) << 16 | static_cast<DWORD>(tag[3]) << 24;
  unsigned char bytes[2] = {};
  if (GetFontData(dc, table, offset, bytes, sizeof bytes) != sizeof bytes)
    return std::nullopt;
  const unsigned value = static_cast<unsigned>(bytes[0]) << 8 | bytes[1];
  return isSigned && value >= 0x8000 ? static_cast<int>(value) - 0x10000 : static_cast<int>(value);
}

// The ascent in whole pixels as the Linux build's FreeType reckons it: the font's horizontal
// ascender scaled to the em size in 26.6 fixed point, then rounded up. GDI's own tmAscent
// rounds to the nearest pixel instead, which puts every character half a pixel off at some
// sizes; GDI's figure stays for faces without the tables.
int ascentOf(HDC dc, int pixelSize, int gdiAscent) {
  const std::optional<int> unitsPerEm = fontTableValue(dc, "head", 18, false);
  const std::optional<int> ascender = fontTableValue(dc, "hhea", 4, true);
  if (!unitsPerEm || !ascender || *unitsPerEm <= 0 || *ascender <= 0)
    return gdiAscent;
  const long long scale =
      ((static_cast<long long>(pixelSize) * 64 << 16) + *unitsPerEm / 2) / *unitsPerEm;  // 16.16
  const long long scaled = (*ascender * scale + 0x8000) >> 16;                           // 26.6
  return static_cast<int>((scaled + 63) / 64);
}

class GdiFace : public FontFace {
 public:
  GdiFace(HDC dc, HFONT font, HGDIOBJ previous, int pixelSize)
      : dc_(dc), font_(font), previous_(previous) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc_, &metrics);
    ascent_ = ascentOf(dc_, pixelSize, metrics.tmAscent);
    descent_ = metrics.tmDescent;
    std::array<INT, 256> widths{};
    if (!GetCharWidth32W(dc_, 0, 255, widths.data()))
      widths.fill(0);
    for (int code = 0; code < 256; code++)
      advances_[static_cast<std::size_t>(code)] = isLatin1Control(static_cast<unsigned char>(code))
                                                      ? 0
                                                      : widths[static_cast<std::size_t>(code)];
  }
  ~GdiFace() override {
    SelectObject(dc_, previous_);
    DeleteObject(font_);
    DeleteDC(dc_);
  }
  GdiFace(const GdiFace&) = delete;
  GdiFace& operator=(const GdiFace&) = delete;

  int ascent() const override { return ascent_; }

  int textWidth(std::string_view latin1) const override {
    int width = 0;
    for (const char c : latin1)
      width += advances_[static_cast<unsigned char>(c)];
    return width;
  }

  // Each character is placed at the sum of the advances before it, so the picture agrees
  // with textWidth. The mask covers the advance box (ascent above the baseline, descent
  // below) and reaches further wherever a glyph does.
  RenderedText render(std::string_view latin1) const override {
    struct Piece {
      Glyph glyph;
      int left;
    };
    std::vector<Piece> pieces;
    int pen = 0;
    for (const char c : latin1) {
      const unsigned char code = static_cast<unsigned char>(c);
      if (std::optional<Glyph> glyph = glyphOf(code))
        pieces.push_back({std::move(*glyph), pen});
      pen += advances_[code];
    }
    RenderedText text;
    text.top = -ascent_;
    if (pieces.empty())
      return text;
    int right = pen;
    int bottom = descent_;
    for (const Piece& piece : pieces) {
      text.left = std::min(text.left, piece.left + piece.glyph.left);
      text.top = std::min(text.top, piece.glyph.top);
      right = std::max(right, piece.left + piece.glyph.left + piece.glyph.width);
      bottom = std::max(bottom, piece.glyph.top + piece.glyph.height);
    }
    text.mask.width = right - text.left;
    text.mask.height = bottom - text.top;
    text.mask.alpha.assign(static_cast<std::size_t>(text.mask.width) * text.mask.height, 0);
    for (const Piece& piece : pieces) {
      const int x0 = piece.left + piece.glyph.left - text.left;
      const int y0 = piece.glyph.top - text.top;
      for (int y = 0; y < piece.glyph.height; y++) {
        for (int x = 0; x < piece.glyph.width; x++) {
          std::uint8_t& out =
              text.mask.alpha[static_cast<std::size_t>(y0 + y) * text.mask.width + (x0 + x)];
          out =
              std::max(out, piece.glyph.alpha[static_cast<std::size_t>(y) * piece.glyph.width + x]);
        }
      }
    }
    return text;
  }

 private:
  struct Glyph {
    int left = 0;  // of the coverage, from the pen position
    int top = 0;   // of the coverage, from the baseline (negative: above it)
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;  // width * height, 0 to 255
  };

  // GDI's 65-level grey bitmap of one character, rows padded to four bytes; nothing for a
  // character without ink.
  std::optional<Glyph> glyphOf(unsigned char code) const {
    if (isLatin1Control(code) || isBlank(code))
      return std::nullopt;
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS metrics{};
    const wchar_t wide = static_cast<wchar_t>(code);
    const DWORD size =
        GetGlyphOutlineW(dc_, wide, GGO_GRAY8_BITMAP, &metrics, 0, nullptr, &identity);
    if (size == GDI_ERROR || size == 0)
      return std::nullopt;
    std::vector<std::uint8_t> levels(size);
    if (GetGlyphOutlineW(dc_, wide, GGO_GRAY8_BITMAP, &metrics, size, levels.data(), &identity) ==
        GDI_ERROR) {
      return std::nullopt;
    }
    Glyph glyph;
    glyph.left = metrics.gmptGlyphOrigin.x;
    glyph.top = -metrics.gmptGlyphOrigin.y;
    glyph.width = static_cast<int>(metrics.gmBlackBoxX);
    glyph.height = static_cast<int>(metrics.gmBlackBoxY);
    const std::size_t pitch = (static_cast<std::size_t>(glyph.width) + 3) & ~std::size_t{3};
    if (pitch * static_cast<std::size_t>(glyph.height) > levels.size())
      return std::nullopt;
    glyph.alpha.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
    for (int y = 0; y < glyph.height; y++) {
      for (int x = 0; x < glyph.width; x++) {
        const unsigned level = std::min<unsigned>(levels[y * pitch + x], 64);
        glyph.alpha[static_cast<std::size_t>(y) * glyph.width + x] =
            static_cast<std::uint8_t>((level * 255 + 32) / 64);
      }
    }
    return glyph;
  }

  HDC dc_;
  HFONT font_;
  HGDIOBJ previous_;
  int ascent_ = 0;
  int descent_ = 0;
  std::array<int, 256> advances_{};
};

}  // namespace

std::unique_ptr<FontFace> openNativeFont(const NativeFontRequest& request) {
  // GDI always answers with some face, so the face it chose is checked; a fixed-pitch modern
  // face is asked for Courier, which keeps a stand-in monospaced wherever Courier New itself
  // is missing.
  const bool courier = request.courier;
  const std::wstring asked = wideFromUtf8(request.family);
  const HFONT font = CreateFontW(
      -request.asked.pixelSize, 0, 0, 0, request.asked.bold ? FW_BOLD : FW_NORMAL,
      request.asked.italic ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
      CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
      static_cast<DWORD>(courier ? (FIXED_PITCH | FF_MODERN) : DEFAULT_PITCH), asked.c_str());
  if (font == nullptr)
    raiseError("Cannot open the font \"" + request.asked.family +
               "\": " + systemErrorText(GetLastError()));
  const HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    DeleteObject(font);
    raiseError("Cannot measure text: " + systemErrorText(GetLastError()));
  }
  const HGDIOBJ previous = SelectObject(dc, font);
  auto face = std::make_unique<GdiFace>(dc, font, previous, request.asked.pixelSize);
  if (courier) {
    wchar_t chosen[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, chosen);
    requireCourierStandIn(request, [&](std::string_view standIn) {
      return sameFaceName(chosen, wideFromUtf8(standIn));
    });
  }
  return face;
}

}  // namespace kit
