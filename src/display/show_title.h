// The title bar's text: the program's name, the phase of the run and its figures, the speed,
// whether the run is paused, and, once the board has been taken back, the step it shows. It
// reads the show's state and is sent at most ten times a second while the figures run on.
#pragma once

#include <string>

#include "display/show_state.h"
#include "kit/graphics_window.h"

class ShowTitle {
 public:
  // The window's title is base (the program's name) until the first phase is named.
  ShowTitle(kit::GraphicsWindow& window, const ShowState& state, std::string base);

  // The title for the show's state now, with the search's current walk walk cells long.
  std::string text(long walk) const;
  // The next refresh sends the title whatever its age (a phase's first step names it).
  void setDue() { due_ = true; }
  // Sends the title if due (atOnce, after setDue, at every step while paused, or when the last
  // title is a tenth of a second old on the window's clock); a title no different from the one
  // shown is not sent again.
  void refresh(long walk, bool atOnce);

 private:
  kit::GraphicsWindow& window_;
  const ShowState& state_;
  std::string base_;  // the program's name, which every title begins with
  bool due_ = false;
  std::string shown_;
  kit::Clock::time_point sentAt_;  // on the window's clock, which the pauses keep
};
