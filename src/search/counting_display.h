// A display for the path search that draws nothing and only counts the feedback calls, and the
// length of the show those counts stand for: the sum of every pause the program makes while it
// searches and, once a walk is found, while it plays the walk back. Whatever wants to know how
// a search will look without watching it (the bench, the puzzle checker, the generator that
// aims at a show length) runs the search with this display.
#pragma once

#include "common/coord.h"

// The program's pauses, in milliseconds at a pause scale of 1: one after every feedback call
// of the search, one before the playback, and one after each playback step. The board window
// and the main routine pause for exactly these, so a count of the calls is the show's length.
inline constexpr long SEARCH_STEP_MS = 20;
inline constexpr long SOLVED_PAUSE_MS = 1000;
inline constexpr long PLAYBACK_STEP_MS = 100;

// The length of a show whose search made feedbackCalls feedback calls: their pauses and, when
// it found a walk of walkLength cells, the pause before the playback and one pause per cell
// played back.
inline constexpr long showMillisecondsFor(long feedbackCalls, bool solved, long walkLength) {
  return feedbackCalls * SEARCH_STEP_MS +
         (solved ? SOLVED_PAUSE_MS + walkLength * PLAYBACK_STEP_MS : 0);
}

class CountingDisplay {
 public:
  void markOnPath(const coord&) { entered_++; }
  void markDeadEnd(const coord&) { deadEnds_++; }
  void unmarkCell(const coord&) { unmarked_++; }

  // Cells the search stepped into, counting a cell once for every time it was entered.
  long cellsEntered() const { return entered_; }
  // Entries that failed; each is marked as a dead end and then unmarked.
  long deadEnds() const { return deadEnds_; }
  long unmarked() const { return unmarked_; }
  long feedbackCalls() const { return entered_ + deadEnds_ + unmarked_; }

  // The pauses of the search alone.
  long searchMilliseconds() const { return feedbackCalls() * SEARCH_STEP_MS; }
  // The whole show, once the search has found a walk of walkLength cells or none.
  long showMilliseconds(bool solved, long walkLength) const {
    return showMillisecondsFor(feedbackCalls(), solved, walkLength);
  }

 private:
  long entered_ = 0;
  long deadEnds_ = 0;
  long unmarked_ = 0;
};
