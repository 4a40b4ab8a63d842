// The watching controls: what the keys mean while the program waits, the show's speed, pause
// and step, and the moves along the show's timeline, from the keys or from the platform's step
// control. They act on the window's pauses and on the show's state, and repaint the board
// through the board window's own painting when they take it to another step.
//
// The keys and what they do are listed in watch_keys.h. Each move along the timeline pauses
// the run. Going on past the furthest step (a step, Page Down there, or Space) carries the run
// on; the steps in between are shown again at their pace, and the program's own work (the
// search, the echo of the playback) goes on only beyond them.
#pragma once

#include <cstddef>
#include <functional>

#include "display/show_state.h"
#include "kit/events.h"
#include "kit/graphics_window.h"

// The fastest and slowest speeds the keys reach, as powers of two of the normal pace.
inline constexpr int MAX_SPEED_EXPONENT = 4;   // 16 times
inline constexpr int MIN_SPEED_EXPONENT = -3;  // 1/8 times

// The steps marked on the platform's step control, by the numbers the page reads
// (web/page.js: 0 a dead end, 1 the walk found).
enum class StepMark { DEAD_END = 0, SOLUTION = 1 };

class WatchControls {
 public:
  // What the controls ask of the board window: paint one cell (by its index, row by row) in
  // one of the timeline's colours, and refresh the title (at once, or when due).
  struct Board {
    std::function<void(std::size_t cell, ShowTimeline::Color color)> paintCell;
    std::function<void(bool atOnce)> refreshTitle;
    // The inspector panel opened or closed, the memo's shading on the board turned on or off.
    std::function<void()> togglePanel;
    std::function<void()> toggleShading;
  };

  // Takes the window's keys and step control. The pause scale the window has now is the one
  // the normal speed restores.
  WatchControls(kit::GraphicsWindow& window, ShowState& state, Board board);

  void handleKey(kit::Key key);
  // Pauses the run and takes the board to a step of the show (held to the steps reached).
  void goToStep(long step);

  // A new timeline has opened: nothing is asked of it yet, and nothing has been sent.
  void timelineOpened();
  // The forward run has ended a step of this kind (the timeline is open): the step control
  // learns of it, and a run to the next dead end holds there.
  void stepEnded(ShowStep kind);
  // After a pause of the forward run: the steps between where the board was taken back to and
  // the furthest step are shown again, each for its own pause.
  void catchUp();
  // Tells the platform's step control where the board stands, if that has changed.
  void sendStepPosition();

 private:
  void changeSpeed(int exponent);
  void stepForward();
  void pageDown();
  void moveBoardTo(long step, bool atOnce);

  kit::GraphicsWindow& window_;
  ShowState& state_;
  Board board_;
  double basePauseScale_;      // the pause scale the window was opened with
  bool runToDeadEnd_ = false;  // Page Down at the furthest step: pause at the next dead end
  long sentPosition_ = 0;      // as last given to the platform's step control
  long sentReached_ = 0;
};
