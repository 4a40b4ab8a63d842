// SDL2_ttf's text, as the SDL backend opens it through fontconfig, held against the FreeType
// rasterizer's from the Liberation files, which the headless tests draw with: the two must
// agree to the pixel (metrics, every mask and where it sits), or what the headless tests see
// of text would not be what the program shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/backend.h"
#include "kit/freetype/freetype_font.h"
#include "kit/system_font.h"
#include "support/expect_error.h"

namespace {

struct Face {
  const char* family;
  bool bold;
  bool italic;
};

// A font request as the kit's rules hand it to a rasterizer.
kit::NativeFontRequest nativeRequest(const Face& face, int pixelSize) {
  kit::NativeFontRequest request;
  request.asked = {face.family, face.bold, face.italic, pixelSize};
  request.courier = std::string(face.family) == "Courier";
  request.family = request.courier ? "Courier New" : face.family;
  return request;
}

// Every character of Latin-1 that is not a control, and a few runs of them.
std::vector<std::string> texts(bool everyCharacter) {
  std::vector<std::string> all = {"XIV", "Hi_", " \xA0W", "g\xC1j",
                                  "A\x01"
                                  "B"};
  const std::string some = "0123456789XIVW_|@gjpqy\xC1\xC9\xE7\xFF";
  if (everyCharacter) {
    for (int code = 0x20; code <= 0xFF; code++) {
      if (code < 0x7F || code >= 0xA0)
        all.emplace_back(1, static_cast<char>(code));
    }
  } else {
    for (const char c : some)
      all.emplace_back(1, c);
  }
  return all;
}

void expectSameFaces(const Face& face, int pixelSize, bool everyCharacter) {
  SCOPED_TRACE(std::string(face.family) + (face.bold ? " bold" : "") +
               (face.italic ? " italic" : "") + " at " + std::to_string(pixelSize));
  const kit::NativeFontRequest request = nativeRequest(face, pixelSize);
  const std::unique_ptr<kit::FontFace> sdl = kit::openNativeFont(request);
  const std::unique_ptr<kit::FontFace> freeType = kit::openFreeTypeFont(request);
  ASSERT_EQ(sdl->ascent(), freeType->ascent());
  for (const std::string& text : texts(everyCharacter)) {
    SCOPED_TRACE("text \"" + text + "\"");
    ASSERT_EQ(sdl->textWidth(text), freeType->textWidth(text));
    const kit::RenderedText expected = sdl->render(text);
    const kit::RenderedText actual = freeType->render(text);
    ASSERT_EQ(expected.left, actual.left);
    ASSERT_EQ(expected.top, actual.top);
    ASSERT_EQ(expected.mask.width, actual.mask.width);
    ASSERT_EQ(expected.mask.height, actual.mask.height);
    ASSERT_EQ(expected.mask.alpha, actual.mask.alpha);
  }
}

const Face FACES[] = {
    {"Courier", true, false}, {"Courier", false, false},          {"Courier", false, true},
    {"Courier", true, true},  {"Liberation Serif", false, false}, {"Liberation Sans", true, false},
};

TEST(SdlFontTest, AgreesWithTheFreeTypeRasterizerAtTheBoardsSizes) {
  for (const Face& face : FACES) {
    for (int size = 1; size <= 48; size++)
      expectSameFaces(face, size, true);
  }
}

TEST(SdlFontTest, AgreesWithTheFreeTypeRasterizerAtLargeSizes) {
  // The board's font is 0.7 of a cell, which on a board of few cells at zoom 4 is over a
  // thousand pixels.
  for (const Face& face : FACES) {
    for (const int size : {49, 64, 100, 163, 327, 655, 1310})
      expectSameFaces(face, size, false);
  }
}

TEST(SdlFontTest, RefusesTheSameFamiliesAndSizes) {
  expectError(
      [] {
        kit::openSystemFont({"Courier", true, false, 0});
      },
      "openFont: the font size must be positive, not 0");
  // The FreeType rasterizer knows the Liberation families and the faces they stand for.
  expectError(
      [] {
        kit::openFreeTypeFont(nativeRequest({"No Such Family", false, false}, 12));
      },
      "No font is installed for the family \"No Such Family\"");
}

}  // namespace
