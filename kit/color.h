// Colour strings: "#rrggbb", or a name matched ignoring case, blanks and underscores.
#pragma once

#include <string_view>

#include "kit/image.h"

namespace kit {

// Raises ErrorException for a string that is neither form.
Rgb parseColor(std::string_view text);

}  // namespace kit
