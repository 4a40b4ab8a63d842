// The kit's font rules, which every rasterizer is asked through: the size must be positive,
// "Courier" is the system's Courier New, and only Courier New or a face with its metrics may
// stand for it.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "kit/backend.h"

namespace kit {

// The system's fonts: the kit's font rules read the request, then the font rasterizer the
// build links opens it (openNativeFont). It needs no window, so platforms without a screen draw
// real text with it too.
std::unique_ptr<FontFace> openSystemFont(const FontRequest& request);
// For a Courier request, raises ErrorException unless the system chose a family that may
// stand for Courier New: Courier New itself, or Liberation Mono, which has its metrics.
// chose(family) tells whether the system's choice was that family. The remedy, if there is
// one, is said in brackets after the message.
void requireCourierStandIn(const NativeFontRequest& request,
                           const std::function<bool(std::string_view family)>& chose,
                           std::string_view remedy = {});

}  // namespace kit
