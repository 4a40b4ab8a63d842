// The board's window on Windows: a fixed-size top-level window whose client area shows a
// copy of the image, and the message-queue waits that keep it answering.
#pragma once

#include <memory>
#include <string>

#include "kit/backend.h"

namespace kit {

// Opens a visible window whose client area is width x height physical pixels. Raises
// ErrorException when no window can be made.
std::unique_ptr<PlatformWindow> openWin32Window(int width, int height, const std::string& title);

}  // namespace kit
