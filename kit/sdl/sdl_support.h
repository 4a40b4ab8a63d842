// What the SDL backend's files share: SDL's reason for a failure, and whether there is a
// display to open a window on.
#pragma once

#include <memory>
#include <string>

#include "kit/backend.h"

namespace kit::sdl {

// SDL's reason for the failure just seen, or what failed where SDL recorded none: no report
// may end in an empty reason.
std::string reasonFor(const char* whatFailed);
// Whether DISPLAY or WAYLAND_DISPLAY names a display (always, on Windows).
bool displayAvailable();
std::unique_ptr<PlatformWindow> openWindow(int width, int height, const std::string& title);

}  // namespace kit::sdl
