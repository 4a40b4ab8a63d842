// A stand-in for the search's display that passes each feedback call on to the board window
// and counts those begun, so that a test can tell how far the search has gone at a hold.
#pragma once

#include "display/puzzle_display.h"

struct CallCounter {
  PuzzleDisplay& display;
  long calls = 0;
  void markOnPath(const coord& cell) {
    calls++;
    display.markOnPath(cell);
  }
  void markDeadEnd(const coord& cell) {
    calls++;
    display.markDeadEnd(cell);
  }
  void unmarkCell(const coord& cell) {
    calls++;
    display.unmarkCell(cell);
  }
};
