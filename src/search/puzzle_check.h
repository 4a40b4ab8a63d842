// What the puzzle checker, the show-length generator and the bench learn about a puzzle
// without showing it: the program's own search run with a display that only counts.
#pragma once

#include <algorithm>
#include <string>
#include <type_traits>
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
  // Every call of the search, the first one included, and those of them that the memo refused.
  long calls = 0;
  long memoHits = 0;
  // The longest prefix of the text that the search spelled: one more than the highest position
  // at which it entered a cell. The whole text's length for a puzzle that is solved; 0 when not
  // even the start cell was entered.
  int deepest = 0;
};

// Counts the feedback calls as CountingDisplay does, and every call of the search and how it
// ended besides, handing each call on to onCall.
template <typename OnCall>
class CallCountingDisplay : public CountingDisplay {
 public:
  explicit CallCountingDisplay(OnCall& onCall) : onCall_(onCall) {}

  void noteCall(const coord& cell, int index, CallEvent event) {
    // A call that entered its cell is told of twice: when it enters, and again if it fails.
    if (event != CallEvent::DEAD)
      calls_++;
    if (event == CallEvent::MEMO)
      memoHits_++;
    if (event == CallEvent::ENTER)
      deepest_ = std::max(deepest_, index + 1);
    onCall_(cell, index, event);
  }

  long calls() const { return calls_; }
  long memoHits() const { return memoHits_; }
  int deepest() const { return deepest_; }

 private:
  OnCall& onCall_;
  long calls_ = 0;
  long memoHits_ = 0;
  int deepest_ = 0;
};

// The check of the puzzle, with every call of its search handed to onCall(cell, index, event)
// as it is made.
template <typename OnCall>
PuzzleCheck checkPuzzle(const kit::Grid<char>& grid, const coord& start, OnCall&& onCall) {
  CallCountingDisplay<std::remove_reference_t<OnCall>> counter(onCall);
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
  check.calls = counter.calls();
  check.memoHits = counter.memoHits();
  check.deepest = counter.deepest();
  return check;
}

inline PuzzleCheck checkPuzzle(const kit::Grid<char>& grid, const coord& start) {
  return checkPuzzle(grid, start, [](const coord&, int, CallEvent) {});
}

// The calls that the same search would make with no memo, in the same order, counted up to
// limit: with no memo a failed pair is explored again every time it is reached, which on some
// puzzles takes more calls than could ever be made.
struct CallsWithoutMemo {
  long long calls = 0;        // at most limit
  bool limitReached = false;  // the search would have gone on past limit calls
};

namespace search_detail {

// findPath's steps without the memo and without feedback. True once the search is over: the
// text was spelled, or the limit was reached.
inline bool countWithoutMemo(const kit::Grid<char>& grid, const std::string& sequence, int index,
                             const coord& cell, long long limit, CallsWithoutMemo& count) {
  if (count.calls == limit) {
    count.limitReached = true;
    return true;
  }
  count.calls++;
  if (index == static_cast<int>(sequence.length()))
    return true;
  if (!grid.inRange(cell.row, cell.col) ||
      grid.get(cell.row, cell.col) != sequence[static_cast<std::size_t>(index)])
    return false;
  for (Direction dir = NORTH; dir <= WEST; dir++) {
    if (countWithoutMemo(grid, sequence, index + 1, adjacentCell(cell, dir), limit, count))
      return true;
  }
  return false;
}

}  // namespace search_detail

inline CallsWithoutMemo countCallsWithoutMemo(const kit::Grid<char>& grid,
                                              const std::string& sequence, const coord& start,
                                              long long limit) {
  CallsWithoutMemo count;
  search_detail::countWithoutMemo(grid, sequence, 0, start, limit, count);
  return count;
}
