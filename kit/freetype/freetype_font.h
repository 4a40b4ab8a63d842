// Text rasterized with FreeType from the Liberation fonts, found in the folders where Debian
// installs them: a rasterizer with no font configuration, no display library and no backend,
// for the programs and tests that link none. Its faces measure and draw exactly as the SDL
// backend's do from the same files.
#pragma once

#include <memory>

#include "kit/backend.h"

namespace kit {

// The Liberation families (Mono, Sans and Serif) by name, or by that of the face each stands
// in for (Courier New, Arial, Times New Roman). Raises ErrorException for any other family, or
// when the face's file is not installed.
std::unique_ptr<FontFace> openFreeTypeFont(const NativeFontRequest& request);

}  // namespace kit
