// A platform with no screen, for tests: windows record what they were shown and answer with
// scripted events, and pauses return at once. Fonts are the real system fonts, so text is
// measured and drawn exactly as on screen.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "kit/backend.h"

namespace kit {

struct HeadlessLog {
  int windowsOpened = 0;
  int windowsClosed = 0;
  int presents = 0;
  std::vector<double> pauses;          // the length of each timed wait, in milliseconds
  std::deque<WindowEvent> script;      // events handed out in order
  std::vector<std::string> errorBoxes; // "caption|text" of each error box shown
  std::unique_ptr<Image> lastShown;    // a copy of the image last presented
};

// Installs a headless platform and returns its log, which lives until the next install.
// A wait with no deadline and nothing scripted raises ErrorException instead of hanging.
HeadlessLog& installHeadlessPlatform();

// The real font rasterizer, which needs no display.
std::unique_ptr<FontFace> openSystemFont(const FontRequest& request);

}  // namespace kit
