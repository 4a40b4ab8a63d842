// The recorded run in the browser build, which writes no recordings: it has no command line to
// ask for one, and no GIF library. Asked for one all the same, the run says so.
#include "driver/record_show.h"
#include "kit/error.h"

kit::RunEnd recordShow(const ProgramOptions&, const std::function<void()>&) {
  kit::raiseError(
      "--record is not available in the browser; the desktop program writes recordings");
}
