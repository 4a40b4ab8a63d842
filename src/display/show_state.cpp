// Where the show stands, at the furthest step or at the one the board has been taken back to.
#include "display/show_state.h"

RunPhase phaseOf(ShowStep kind) {
  switch (kind) {
    case ShowStep::ENTERED:
    case ShowStep::DEAD_END:
    case ShowStep::UNMARKED:
      return RunPhase::SEARCHING;
    case ShowStep::SOLVED:
    case ShowStep::CLEAN_BOARD:
      return RunPhase::SOLVED;
    case ShowStep::PLAYBACK:
      return RunPhase::PLAYING_BACK;
  }
  return RunPhase::SEARCHING;
}

ShowCounts ShowState::shownCounts() const {
  if (behind())
    return timeline.countsAt(timeline.position());
  return {searchCounts.cellsEntered(), searchCounts.deadEnds(), searchCounts.unmarked(),
          playbackSteps};
}

RunPhase ShowState::shownPhase() const {
  return behind() ? phaseOf(timeline.kind(timeline.position())) : phase;
}
