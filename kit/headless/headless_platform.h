// A platform with no screen, for tests: windows record what they were shown and answer with
// scripted events, and pauses return at once. Each window keeps a clock of its own, which
// moves only as its timed waits run out, by their length: the time of the run as the program
// paces it, whatever time the test takes. Fonts are the real system fonts, so text is
// measured and drawn exactly as on screen.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/backend.h"

namespace kit {

struct HeadlessLog {
  int windowsOpened = 0;
  int windowsClosed = 0;
  int presents = 0;
  // The rectangle each present was told had changed, in order.
  std::vector<PixelRect> changedRects;
  std::vector<std::string> titles;  // every title set, in order
  // For each title, how many pauses had been recorded when it was set: with the pauses'
  // lengths, the moment of the run it was set at.
  std::vector<std::size_t> titlePauseCounts;
  // The length of each timed wait that ran out, in milliseconds on the window's clock from the
  // present before it to its deadline, to the microsecond. A wait that hands out a scripted
  // event instead records nothing, unless that event is TIMED_OUT: then the wait ends as if
  // its deadline had come.
  std::vector<double> pauses;
  // Events handed out in order, as if they arrived while the program waits: timed waits
  // return them before timing out, and discarding pending input leaves them alone. A
  // TIMED_OUT in the script ends the timed wait that takes it, so the events after it go to
  // the next wait.
  std::deque<WindowEvent> script;
  std::vector<std::string> errorBoxes;  // "caption|text" of each error box shown
  std::unique_ptr<Image> lastShown;     // a copy of the image last presented
  // Called as each wait begins, before the script is read, with whether the wait has a
  // deadline: a test may look at what the screen shows and add to the script.
  std::function<void(bool timed)> onWait;
  // Where the show stands, as last given for the platform's step control, and its marks.
  long stepPosition = 0;
  long stepsReached = 0;
  std::vector<std::pair<long, int>> stepMarks;
};

// Installs a headless platform and returns its log, which lives until the next install.
// A wait with no deadline and nothing scripted raises ErrorException instead of hanging.
// Its desktop scale is desktopScale. Fonts come from the rasterizer the test links
// (openSystemFont).
HeadlessLog& installHeadlessPlatform(double desktopScale = 1);

}  // namespace kit
