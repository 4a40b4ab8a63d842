// A window with a clock of its own, for the platforms without a screen (the headless one and
// the recording). The clock stands still but for the timed waits that run out, each taking it
// to its deadline: what a pause measures is then its length as the program paces the run, and
// nothing of the time that the work around it takes (a test's checks, a frame's encoding).
#pragma once

#include <algorithm>
#include <chrono>

#include "kit/backend.h"

namespace kit {

class PacedClockWindow : public PlatformWindow {
 public:
  Clock::time_point now() const override { return now_; }

 protected:
  // Called as the window presents. A pause takes its deadline on this clock just before
  // presenting, so from here to the deadline is the pause's length.
  void presented() { presentedAt_ = now_; }

  // A timed wait that ran out: its length in milliseconds, from the present before it to its
  // deadline, where it leaves the clock.
  double runOut(Clock::time_point deadline) {
    const std::chrono::duration<double, std::milli> length = deadline - presentedAt_;
    now_ = std::max(now_, deadline);
    return length.count();
  }

  // Not used: such a window answers nextEvent directly.
  WindowEvent waitEvent(int) override { return {WindowEvent::TIMED_OUT}; }

 private:
  Clock::time_point now_ = Clock::now();
  Clock::time_point presentedAt_ = now_;
};

}  // namespace kit
