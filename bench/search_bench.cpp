// Measures what the search's memo costs: the program's whole search (solvePuzzle, with its
// ordered map of sets, built and torn down) against the same search with a flat memo, a bit
// for every (cell, position) pair, on the same puzzle with a display that only counts. Both
// are timed per entry (per cell the search enters), and both must make the same calls in the
// same order, which the bench checks before it times anything. It prints one table row and
// asserts nothing; scripts/bench.sh runs it on the bench's puzzles.
//
// Usage: search_bench PUZZLE_FILE LABEL
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_table.h"
#include "common/coord.h"
#include "kit/error.h"
#include "kit/grid.h"
#include "kit/stack.h"
#include "reader/puzzle_file.h"
#include "search/path_search.h"

namespace {

using Clock = std::chrono::steady_clock;

// The program's search may cost at most this many times the flat memo's per entry.
constexpr double RATIO_TARGET = 3.0;
// Each search is repeated until this much time has gone, and the fastest round is taken.
constexpr double ROUND_SECONDS = 0.05;
constexpr int ROUNDS = 15;

// Counts the feedback calls, as the checker's display does, so that neither search can be
// optimised away and both pay the same for their feedback.
struct CountingOnly {
  long entered = 0;
  long dead = 0;
  void markOnPath(const coord&) { entered++; }
  void markDeadEnd(const coord&) { dead++; }
  void unmarkCell(const coord&) {}
};

// Also folds every call and how it ended into a hash, to compare the two searches' calls.
struct CallHash : CountingOnly {
  std::uint64_t hash = 14695981039346656037u;
  long calls = 0;
  void noteCall(const coord& cell, int index, CallEvent event) {
    // A call that entered its cell is told of again when it fails.
    if (event != CallEvent::DEAD)
      calls++;
    for (const long part : {static_cast<long>(cell.row), static_cast<long>(cell.col),
                            static_cast<long>(index), static_cast<long>(event)}) {
      hash = (hash ^ static_cast<std::uint64_t>(part)) * 1099511628211u;
    }
  }
};

// The flat memo: for each cell, a bit for each position of the text. To hold the program's
// search to the least a memo can cost, it is made once for all the searches timed, and each
// search clears only the words it set (making and zeroing a million cells' bits for every
// search would cost more than the search on a large board).
class FlatMemo {
 public:
  FlatMemo(const kit::Grid<char>& grid, std::size_t textLength)
      : cols_(static_cast<std::size_t>(grid.colCount())),
        words_((textLength + 63) / 64),
        bits_(static_cast<std::size_t>(grid.rowCount()) * cols_ * words_) {}

  void clear() {
    for (std::uint64_t* word : set_)
      *word = 0;
    set_.clear();
  }

  bool contains(const coord& cell, int index) const {
    return (word(cell, index) >> (index % 64) & 1) != 0;
  }
  void add(const coord& cell, int index) {
    std::uint64_t& bits = word(cell, index);
    if (bits == 0)
      set_.push_back(&bits);
    bits |= std::uint64_t{1} << (index % 64);
  }

 private:
  const std::uint64_t& word(const coord& cell, int index) const {
    return const_cast<FlatMemo*>(this)->word(cell, index);
  }
  std::uint64_t& word(const coord& cell, int index) {
    const std::size_t at =
        (static_cast<std::size_t>(cell.row) * cols_ + static_cast<std::size_t>(cell.col)) * words_ +
        static_cast<std::size_t>(index / 64);
    return bits_[at];
  }

  std::size_t cols_;
  std::size_t words_;
  std::vector<std::uint64_t> bits_;
  std::vector<std::uint64_t*> set_;  // the words that hold a bit
};

// The program's findPath step for step, with the flat memo in place of the map of sets.
template <typename Display>
bool flatFindPath(Display& display, const kit::Grid<char>& grid, const std::string& sequence,
                  int index, const coord& cell, kit::Stack<coord>& path, FlatMemo& memo) {
  if (index == static_cast<int>(sequence.length())) {
    noteCall(display, cell, index, CallEvent::END);
    return true;
  }
  if (!grid.inRange(cell.row, cell.col)) {
    noteCall(display, cell, index, CallEvent::OUTSIDE);
    return false;
  }
  if (grid.get(cell.row, cell.col) != sequence[static_cast<std::size_t>(index)]) {
    noteCall(display, cell, index, CallEvent::LETTER);
    return false;
  }
  if (memo.contains(cell, index)) {
    noteCall(display, cell, index, CallEvent::MEMO);
    return false;
  }
  noteCall(display, cell, index, CallEvent::ENTER);
  display.markOnPath(cell);
  for (Direction dir = NORTH; dir <= WEST; dir++) {
    if (flatFindPath(display, grid, sequence, index + 1, adjacentCell(cell, dir), path, memo)) {
      path.push(cell);
      return true;
    }
  }
  noteCall(display, cell, index, CallEvent::DEAD);
  display.markDeadEnd(cell);
  display.unmarkCell(cell);
  memo.add(cell, index);
  return false;
}

template <typename Display>
bool flatSolvePuzzle(Display& display, const kit::Grid<char>& grid, const std::string& sequence,
                     const coord& start, kit::Stack<coord>& path, FlatMemo& memo) {
  memo.clear();
  return flatFindPath(display, grid, sequence, 0, start, path, memo);
}

// The time of one round of the search: it is repeated until ROUND_SECONDS have gone, and the
// time for one whole search, in nanoseconds, is returned.
template <typename Search>
double nanosecondsPerSearch(Search search) {
  long searches = 0;
  const Clock::time_point start = Clock::now();
  Clock::time_point now = start;
  while (now - start < std::chrono::duration<double>(ROUND_SECONDS)) {
    search();
    searches++;
    now = Clock::now();
  }
  return std::chrono::duration<double, std::nano>(now - start).count() /
         static_cast<double>(searches);
}

// The fastest round of each of two searches, their rounds taken in turn, so that a change in
// what else the machine is doing falls on both alike.
template <typename First, typename Second>
std::pair<double, double> fastestRounds(First first, Second second) {
  double bestFirst = 0, bestSecond = 0;
  for (int round = 0; round < ROUNDS; round++) {
    const double a = nanosecondsPerSearch(first), b = nanosecondsPerSearch(second);
    bestFirst = round == 0 ? a : std::min(bestFirst, a);
    bestSecond = round == 0 ? b : std::min(bestSecond, b);
  }
  return {bestFirst, bestSecond};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: search_bench PUZZLE_FILE LABEL\n");
    return 2;
  }
  const std::string label = argv[2];
  kit::Grid<char> grid;
  coord start;
  try {
    readPuzzleFile(grid, start, argv[1]);
  } catch (const kit::ErrorException& error) {
    std::fprintf(stderr, "search_bench: %s\n", error.message().c_str());
    return 1;
  }

  // Both searches make the same calls in the same order, and find the same walk.
  CallHash programCalls, flatCalls;
  kit::Stack<coord> programPath, flatPath;
  const bool solved = solvePuzzle(programCalls, grid, NUMERAL_SEQUENCE, start, programPath);
  FlatMemo memo(grid, NUMERAL_SEQUENCE.size());
  const bool flatSolved = flatSolvePuzzle(flatCalls, grid, NUMERAL_SEQUENCE, start, flatPath, memo);
  bool same = solved == flatSolved && programCalls.calls == flatCalls.calls &&
              programCalls.hash == flatCalls.hash && programPath.size() == flatPath.size();
  while (same && !programPath.isEmpty()) {
    const coord a = programPath.pop(), b = flatPath.pop();
    same = a.row == b.row && a.col == b.col;
  }
  const std::string figure = "search per entry: program / flat memo";
  if (!same) {
    printRow(label, figure, "the two searches differ", "same calls", "MISS");
    return 1;
  }
  const long entries = programCalls.entered;
  if (entries == 0) {
    printRow(label, figure, "no cell entered", "", "");
    return 0;
  }

  long sink = 0;
  const auto [program, flat] = fastestRounds(
      [&] {
        CountingOnly display;
        kit::Stack<coord> path;
        solvePuzzle(display, grid, NUMERAL_SEQUENCE, start, path);
        sink += display.entered + path.size();
      },
      [&] {
        CountingOnly display;
        kit::Stack<coord> path;
        flatSolvePuzzle(display, grid, NUMERAL_SEQUENCE, start, path, memo);
        sink += display.entered + path.size();
      });
  const double programEach = program / static_cast<double>(entries);
  const double flatEach = flat / static_cast<double>(entries);
  const double ratio = programEach / flatEach;
  printRow(label, figure,
           fixed(programEach, 1) + " / " + fixed(flatEach, 1) + " ns = " + fixed(ratio, 2),
           "<= " + fixed(RATIO_TARGET, 0), ratio <= RATIO_TARGET ? "PASS" : "MISS");
  printNote(std::to_string(entries) + " entries and " + std::to_string(programCalls.calls) +
            " calls a search, the same in both; the fastest of " + std::to_string(ROUNDS) +
            " rounds of " + fixed(ROUND_SECONDS, 2) + " s each, taken in turn" +
            (sink < 0 ? "." : ""));
  return 0;
}
