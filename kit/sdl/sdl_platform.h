// The real platform: SDL2 windows, SDL2_ttf text and fontconfig font lookup. Only its
// factory is visible here; the libraries stay inside the source file.
#pragma once

#include <memory>

#include "kit/backend.h"

namespace kit {

std::unique_ptr<Platform> makeSdlPlatform();

}  // namespace kit
