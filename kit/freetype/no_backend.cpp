// The kit linked with no backend, as the headless tests link it: text comes from the FreeType
// rasterizer, and there is no platform of the build's own, so a binary installs the one it
// runs on (the headless platform, a recording) before it opens a window or shows an error.
#include "kit/backend.h"
#include "kit/error.h"
#include "kit/freetype/freetype_font.h"

namespace kit {

std::unique_ptr<Platform> makeDefaultPlatform() {
  raiseError("This build links no backend, so it has no platform of its own: install one first");
}

std::unique_ptr<FontFace> openNativeFont(const NativeFontRequest& request) {
  return openFreeTypeFont(request);
}

}  // namespace kit
