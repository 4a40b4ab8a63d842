// The process-wide current platform, and the deadline wait that every backend shares. The
// build's platform is created on first use, so a test that installs another never starts it.
#include <algorithm>
#include <thread>
#include <utility>

#include "kit/backend.h"

namespace kit {
namespace {

std::unique_ptr<Platform>& current() {
  static std::unique_ptr<Platform> installed;
  return installed;
}

}  // namespace

Platform& platform() {
  std::unique_ptr<Platform>& installed = current();
  if (!installed)
    installed = makeDefaultPlatform();
  return *installed;
}

void installPlatform(std::unique_ptr<Platform> replacement) {
  current() = std::move(replacement);
}

double desktopScale() {
  return platform().desktopScale();
}

WindowEvent PlatformWindow::nextEvent(std::optional<Clock::time_point> deadline) {
  if (!deadline)
    return waitEvent(-1);
  bool looked = false;
  for (;;) {
    const Clock::time_point now = this->now();
    if (now >= *deadline) {
      // One last look, so that even a pause of no length sees a close request. A wait that
      // has looked already ends on its deadline: a look costs time (a round trip to the
      // server under Wine) that would only make the pause longer.
      return looked ? WindowEvent{WindowEvent::TIMED_OUT} : waitEvent(0);
    }
    looked = true;
    // Wait on the event queue in whole milliseconds up to the last one, then sleep the rest
    // precisely: an event wait's own timeout overshoots by up to a millisecond or more.
    const auto wholeMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now).count() - 1;
    if (wholeMs >= 1) {
      const WindowEvent event = waitEvent(static_cast<int>(std::min<long long>(wholeMs, 1 << 30)));
      if (event.kind != WindowEvent::TIMED_OUT)
        return event;
      continue;
    }
    const WindowEvent event = waitEvent(0);
    if (event.kind != WindowEvent::TIMED_OUT)
      return event;
    std::this_thread::sleep_until(*deadline);
  }
}

}  // namespace kit
