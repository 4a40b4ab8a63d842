// What the puzzle checker, the show-length generator and the bench learn about a puzzle
// without showing it: the program's own search run with a display that only counts.
#pragma once

#include <vector>

#include "common/coord.h"
#include "kit/grid.h"
#include "kit/stack.h"
#include "search/counting_display.h"
#include "search/path_search.h"

struct PuzzleCheck {
  bool solvable = false;
  long cellsEntered = 0;
  long deadEnds = 0;
  long feedbackCalls = 0;
  long showMilliseconds = 0;  // every pause of a whole run at a pause scale of 1
  std::vector<coord> walk;    // the walk the program shows, in walking order; empty if none
};

inline PuzzleCheck checkPuzzle(const kit::Grid<char>& grid, const coord& start) {
  CountingDisplay counter;
  kit::Stack<coord> path;
  PuzzleCheck check;
  check.solvable = solvePuzzle(counter, grid, NUMERAL_SEQUENCE, start, path);
  while (!path.isEmpty())
    check.walk.push_back(path.pop());
  check.cellsEntered = counter.cellsEntered();
  check.deadEnds = counter.deadEnds();
  check.feedbackCalls = counter.feedbackCalls();
  check.showMilliseconds =
      counter.showMilliseconds(check.solvable, static_cast<long>(check.walk.size()));
  return check;
}
