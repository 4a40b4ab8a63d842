// Where the show stands: the phase of the run, the step the board shows, the search's and the
// playback's figures so far, the speed, and the timeline of every step shown. The board window
// keeps it up to date as it draws; whatever reports on the show (the title bar, the watching
// controls, a panel beside the board) reads it through PuzzleDisplay::showState().
#pragma once

#include "display/show_timeline.h"
#include "search/counting_display.h"

// Where the run stands, as the title bar names it. The driver says when each begins.
enum class RunPhase {
  STARTING,           // the window is open; the board is being read and drawn
  WAITING_FOR_CLICK,  // the board is shown and a click (or Enter) starts the search
  SEARCHING,
  SOLVED,       // the search found a walk; the board shows it until the playback
  NO_SOLUTION,  // the search found none
  PLAYING_BACK,
};

// The phase of the run a step of the show belongs to.
RunPhase phaseOf(ShowStep kind);

struct ShowState {
  RunPhase phase = RunPhase::STARTING;
  CountingDisplay searchCounts;  // the search's feedback calls since it began
  long playbackSteps = 0;        // the cells played back since the playback began
  int speedExponent = 0;         // the show runs at 2 to this power times its normal pace
  // Every step shown since the search began; open from then on while the board is the same.
  ShowTimeline timeline;
  bool timelineUsed = false;  // the board has stood behind the furthest step

  // Whether the timeline holds a step the board can be taken to.
  bool showing() const { return timeline.isOpen() && timeline.reached() > 0; }
  // The step the board shows, and the furthest step reached; 0 before the search.
  long shownStep() const { return timeline.isOpen() ? timeline.position() : 0; }
  long stepsReached() const { return timeline.isOpen() ? timeline.reached() : 0; }
  // Whether the board shows a step behind the furthest one.
  bool behind() const { return showing() && timeline.position() < timeline.reached(); }

  // The figures at the step the board shows: the run's own at the furthest step, the
  // timeline's behind it.
  ShowCounts shownCounts() const;
  RunPhase shownPhase() const;
};
