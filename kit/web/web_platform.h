// The browser platform: the page's canvas, its mouse events and asynchronous waits, text from
// the browser's font engine, and the page's error dialog. Only its factory is visible here;
// emscripten stays inside the source files.
#pragma once

#include <memory>

#include "kit/backend.h"

namespace kit {

std::unique_ptr<Platform> makeWebPlatform();

// What the page hands the program once the run is over: its exit status. The page then
// offers to run again.
void reportRunEnded(int status);

}  // namespace kit
