// Puzzles whose show lasts a chosen time: beside a planted walk, false trails or a field of
// crossing false walks, of which as many decoys are laid as the time needs, and every other
// cell a decoy that the search never enters.
#include "tools/puzzle_generator.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kit/error.h"
#include "search/path_search.h"
#include "search/puzzle_check.h"
#include "tools/walk_planting.h"

namespace {

using planting::amount;
using planting::DECOYS;
using planting::mix;
using planting::plantQuietWalk;
using planting::plantSpreadWalk;
using planting::plantTopRowWalk;
using planting::Random;

// A show length for messages: "23.0 s".
std::string secondsText(long milliseconds) {
  const long tenths = (milliseconds + 50) / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

// The characters of the text, each as one bit, so that a cell can say which of them the search
// would step into it for.
int bitOf(char ch) {
  switch (ch) {
    case ' ':
      return 1;
    case 'I':
      return 2;
    case 'V':
      return 4;
    case 'X':
      return 8;
    case 'L':
      return 16;
  }
  return 0;
}

// The deepest position in the text at which a false trail may run: a cell entered at the last
// position would complete a walk.
constexpr int LAST_TRAIL_INDEX = 181;

// Attempts at a layout of false trails, each grown in its own random order, before giving up;
// and more beside quiet walks, with seeds of their own, taken first for times below
// QUIET_FIRST_BELOW_MS.
constexpr int TIMED_ATTEMPTS = 8;
constexpr int QUIET_TRAIL_ATTEMPTS = 3;
constexpr int QUIET_ATTEMPTS_FROM = 16;
constexpr long QUIET_FIRST_BELOW_MS = 30000;
// Decoys tried one by one, to be left out, where a single one makes the show jump past the time.
constexpr long BRIDGE_TRIES = 60;

// One cell of a false trail: where it is, and the position in the text it is entered at (and
// so spells).
struct TrailCell {
  coord cell;
  int index;
};

// A place the search stands, and the directions in which a false trail may still leave it.
struct Branching {
  coord cell;
  int index;
  std::vector<Direction> directions;
};

// Records, for a search, every place it stood: each cell it entered and the position in the
// text it was entered at (the number of cells on the walk before it).
class EntryRecorder {
 public:
  void markOnPath(const coord& cell) {
    entries_.push_back({cell, depth_});
    depth_++;
  }
  void markDeadEnd(const coord&) {}
  void unmarkCell(const coord&) { depth_--; }
  const std::vector<TrailCell>& entries() const { return entries_; }

 private:
  std::vector<TrailCell> entries_;
  int depth_ = 0;
};

char letterAt(int index) {
  return NUMERAL_SEQUENCE[static_cast<std::size_t>(index)];
}

// A decoy for the cell at (r, c) that is none of the forbidden characters if any is left,
// drawn with the usual weights from a number fixed by the seed and the cell alone, so that
// laying more decoys elsewhere leaves this one as it was.
char quietDecoy(int forbidden, std::uint32_t seed, int r, int c) {
  int total = 0;
  for (const auto& [decoy, weight] : DECOYS)
    total += (bitOf(decoy) & forbidden) == 0 ? weight : 0;
  const bool anyAllowed = total > 0;
  if (!anyAllowed) {
    for (const auto& [decoy, weight] : DECOYS)
      total += weight;
  }
  const std::uint64_t cell =
      static_cast<std::uint64_t>(r) * 1000003u + static_cast<std::uint64_t>(c);
  auto pick = static_cast<int>(mix(mix(seed) ^ cell) % static_cast<std::uint64_t>(total));
  for (const auto& [decoy, weight] : DECOYS) {
    if (anyAllowed && (bitOf(decoy) & forbidden) != 0)
      continue;
    if (pick < weight)
      return decoy;
    pick -= weight;
  }
  return DECOYS.back().first;
}

// Gives every empty cell of grid (those holding the zero character) a decoy that the search
// does not step into, where the board leaves one: the search is first run with those cells
// empty, which it never enters, and each cell beside a place where it stood is kept from the
// character it looked for there. The search then runs on the filled grid as it ran before.
void fillQuietly(kit::Grid<char>& grid, const coord& start, std::uint32_t seed) {
  EntryRecorder recorder;
  kit::Stack<coord> path;
  solvePuzzle(recorder, grid, NUMERAL_SEQUENCE, start, path);
  kit::Grid<int> forbidden;
  forbidden.resize(grid.rowCount(), grid.colCount());
  for (const TrailCell& entry : recorder.entries()) {
    if (entry.index + 1 >= static_cast<int>(NUMERAL_SEQUENCE.length()))
      continue;
    const int bit = bitOf(letterAt(entry.index + 1));
    for (Direction dir = NORTH; dir <= WEST; dir++) {
      const coord next = adjacentCell(entry.cell, dir);
      if (forbidden.inRange(next.row, next.col))
        forbidden[next.row][next.col] |= bit;
    }
  }
  for (int r = 0; r < grid.rowCount(); r++) {
    for (int c = 0; c < grid.colCount(); c++) {
      if (grid[r][c] == '\0')
        grid[r][c] = quietDecoy(forbidden[r][c], seed, r, c);
    }
  }
}

// One decoy of a layout beside a walk: its cell and its character.
struct LaidDecoy {
  coord cell;
  char letter;
};

// The puzzle of walk with the first count of a layout's decoys laid but those listed in
// skipped (in increasing order), and quiet decoys everywhere else.
kit::Grid<char> layoutPuzzle(const PlantedWalk& walk, const std::vector<LaidDecoy>& decoys,
                             long count, std::uint32_t seed, const std::vector<long>& skipped) {
  kit::Grid<char> grid = walk.letters;
  auto skip = skipped.begin();
  for (long k = 0; k < count; k++) {
    if (skip != skipped.end() && *skip == k) {
      ++skip;
    } else {
      const LaidDecoy& decoy = decoys[static_cast<std::size_t>(k)];
      grid[decoy.cell.row][decoy.cell.col] = decoy.letter;
    }
  }
  fillQuietly(grid, walk.cells.front(), seed);
  return grid;
}

// Lays out false trails around a planted walk. The trails form trees rooted at cells of the
// walk: a trail leaves a walk cell only in a direction the search tries before the walk's own
// next step, so the search enters it on its way. A trail cell is placed only where no other
// occupied neighbour than the one it branches from would step into it, or be stepped into from
// it, so each trail cell is, as a rule, one more dead end. The growth order is random but fixed
// by the seed, and any first part of it is a layout of its own: the more of it is laid, the
// longer the show.
class TrailLayout {
 public:
  TrailLayout(const PlantedWalk& walk, int cols, int rows, std::uint32_t seed)
      : random_(seed), letters_(walk.letters) {
    looksFor_.resize(rows, cols);
    const auto length = static_cast<int>(walk.cells.size());
    for (int i = 0; i + 1 < length; i++) {
      const coord& cell = walk.cells[static_cast<std::size_t>(i)];
      looksFor_[cell.row][cell.col] |= bitOf(NUMERAL_SEQUENCE[static_cast<std::size_t>(i) + 1]);
    }
    std::vector<Branching> open;
    for (int i = 0; i + 1 < length && i + 1 <= LAST_TRAIL_INDEX; i++) {
      const coord& here = walk.cells[static_cast<std::size_t>(i)];
      const coord& next = walk.cells[static_cast<std::size_t>(i) + 1];
      Branching branching{here, i, {}};
      for (Direction dir = NORTH; dir <= WEST; dir++) {
        if (adjacentCell(here, dir) == next)
          break;
        branching.directions.push_back(dir);
      }
      if (!branching.directions.empty())
        open.push_back(branching);
    }
    grow(open);
  }

  // The trail cells of the whole layout, in the order they grew.
  const std::vector<LaidDecoy>& decoys() const { return trail_; }

 private:
  // True when a trail cell entered at index may go at cell, branching from `from`: it is on
  // the board and free, and no other occupied neighbour looks for its character or holds the
  // one it looks for.
  bool canTake(const coord& cell, const coord& from, int index) const {
    if (!letters_.inRange(cell.row, cell.col) || letters_[cell.row][cell.col] != '\0')
      return false;
    const int itsBit = bitOf(letterAt(index));
    const int itLooksFor = bitOf(letterAt(index + 1));
    for (Direction dir = NORTH; dir <= WEST; dir++) {
      const coord next = adjacentCell(cell, dir);
      if (next == from || !letters_.inRange(next.row, next.col))
        continue;
      const char held = letters_[next.row][next.col];
      if (held != '\0' &&
          ((looksFor_[next.row][next.col] & itsBit) != 0 || (bitOf(held) & itLooksFor) != 0)) {
        return false;
      }
    }
    return true;
  }

  // Lays trail cells one at a time, each branching from a place drawn at random among those
  // that still have a direction to try, until none has.
  void grow(std::vector<Branching>& open) {
    while (!open.empty()) {
      const auto which = static_cast<std::size_t>(random_.below(static_cast<int>(open.size())));
      Branching& branching = open[which];
      const auto pick =
          static_cast<std::size_t>(random_.below(static_cast<int>(branching.directions.size())));
      const Direction dir = branching.directions[pick];
      branching.directions[pick] = branching.directions.back();
      branching.directions.pop_back();
      const coord cell = adjacentCell(branching.cell, dir);
      const coord from = branching.cell;
      const int index = branching.index + 1;
      if (branching.directions.empty()) {
        open[which] = std::move(open.back());
        open.pop_back();
      }
      if (!canTake(cell, from, index))
        continue;
      letters_[cell.row][cell.col] = letterAt(index);
      looksFor_[cell.row][cell.col] |= bitOf(letterAt(index + 1));
      trail_.push_back({cell, letterAt(index)});
      if (index < LAST_TRAIL_INDEX)
        open.push_back({cell, index, {NORTH, EAST, SOUTH, WEST}});
    }
  }

  Random random_;
  kit::Grid<char> letters_;  // the walk's and the trails' characters; zero elsewhere
  kit::Grid<int> looksFor_;  // on the walk and trails: the characters the search looks for next
  std::vector<LaidDecoy> trail_;
};

// Rows kept clear above the block that holds a corner walk: the field's entrance and the row
// beyond it.
constexpr int FIELD_GAP = 2;

// A walk packed into a block of blockCols x blockRows cells (as far as the board has them) in
// the bottom left corner of the board, where the rest of the board can take a field. The walk
// starts on the block's top row where one is found so: the search looks north first, so a field
// above is entered at once, at the first I. Nothing when the board leaves no room for a field.
std::optional<PlantedWalk> plantCornerWalk(int cols, int rows, int blockCols, int blockRows,
                                           std::uint32_t seed) {
  blockCols = std::min(cols, blockCols);
  blockRows = std::min(rows, blockRows);
  if ((rows - blockRows < FIELD_GAP && cols - blockCols < FIELD_GAP) ||
      !canHostWalk(blockCols, blockRows))
    return std::nullopt;
  const PlantedWalk block = plantTopRowWalk(blockCols, blockRows, seed);
  const int top = rows - blockRows;
  PlantedWalk walk;
  walk.letters.resize(rows, cols);
  for (int r = 0; r < blockRows; r++) {
    for (int c = 0; c < blockCols; c++)
      walk.letters[top + r][c] = block.letters[r][c];
  }
  for (const coord& cell : block.cells)
    walk.cells.push_back({cell.row + top, cell.col});
  return walk;
}

// The deepest position in the text a field cell may take: the last X, before the only L.
constexpr int LAST_FIELD_INDEX = 180;
// The most cells a field may have, and the false walks in a row that may lay nothing new
// before it counts as full.
constexpr long FIELD_CELLS = 1000;
constexpr int FIELD_IDLE_WALKS = 400;
// Rounds of improving the field's characters.
constexpr int FIELD_ROUNDS = 2;
// How often a false walk steps onto a cell already laid (where one fits) rather than onto a
// free one: crossings are what make the search come back to a cell at other positions.
constexpr int FIELD_REUSE_PERCENT = 60;

// A field of decoys that the search is sent into early and must search through before it goes
// on along the walk: false walks that spell the text on from the field's entrance as far as
// they get, crossing and reusing each other's cells wherever the character fits, and holding no
// L, so that no walk through the field is ever complete and every place the search reaches in
// it ends as a dead end. The field keeps one cell clear of the walk, except at its entrance,
// a cell the search looks into from the walk before the walk's own next step (north of the
// start, where the walk allows). Its characters are then improved for the number of places the
// search can reach, and its cells put in the order those places become reachable, so that any
// first part of that order is a field of its own: the more is laid, the longer the show.
class FieldLayout {
 public:
  FieldLayout(const PlantedWalk& walk, std::uint32_t seed) {
    const kit::Grid<char>& letters = walk.letters;
    kit::Grid<char> field;
    field.resize(letters.rowCount(), letters.colCount());
    kit::Grid<int> barred;
    barred.resize(letters.rowCount(), letters.colCount());
    for (const coord& cell : walk.cells) {
      barred[cell.row][cell.col] = 1;
      for (Direction dir = NORTH; dir <= WEST; dir++) {
        const coord next = adjacentCell(cell, dir);
        if (barred.inRange(next.row, next.col))
          barred[next.row][next.col] = 1;
      }
    }
    if (!findEntrance(walk, barred))
      return;
    barred[entrance_.row][entrance_.col] = 0;

    auto lay = [&](const coord& cell, int index) {
      field[cell.row][cell.col] = letterAt(index);
      cells_.push_back({cell, index});
    };
    lay(entrance_, entranceIndex_);
    Random random(seed);
    int idle = 0;
    while (size() < FIELD_CELLS && idle < FIELD_IDLE_WALKS) {
      const long before = size();
      TrailCell at = cells_[static_cast<std::size_t>(random.below(static_cast<int>(size())))];
      while (at.index < LAST_FIELD_INDEX && size() < FIELD_CELLS) {
        const char needed = letterAt(at.index + 1);
        std::array<coord, 4> reused{}, fresh{};
        int reusedCount = 0, freshCount = 0;
        for (Direction dir = NORTH; dir <= WEST; dir++) {
          const coord next = adjacentCell(at.cell, dir);
          if (!barred.inRange(next.row, next.col) || barred[next.row][next.col] != 0)
            continue;
          if (field[next.row][next.col] == needed)
            reused[reusedCount++] = next;
          else if (field[next.row][next.col] == '\0')
            fresh[freshCount++] = next;
        }
        if (reusedCount + freshCount == 0)
          break;
        const bool reuse =
            reusedCount > 0 && (freshCount == 0 || random.chance(FIELD_REUSE_PERCENT));
        const coord next = reuse ? reused[static_cast<std::size_t>(random.below(reusedCount))]
                                 : fresh[static_cast<std::size_t>(random.below(freshCount))];
        if (!reuse)
          lay(next, at.index + 1);
        at = {next, at.index + 1};
      }
      idle = size() == before ? idle + 1 : 0;
    }
    improve(field);
  }

  // The cells of the whole field, in the order in which their places become reachable.
  const std::vector<LaidDecoy>& decoys() const { return decoys_; }

 private:
  // The number of cells laid so far.
  long size() const { return static_cast<long>(cells_.size()); }

  // The entrance: the first cell along the walk that the search looks into before the walk's
  // own next step, that touches no other cell of the walk, and from which a field can grow.
  bool findEntrance(const PlantedWalk& walk, const kit::Grid<int>& barred) {
    const kit::Grid<char>& letters = walk.letters;
    auto walkCellsBeside = [&](const coord& cell) {
      int count = 0;
      for (Direction dir = NORTH; dir <= WEST; dir++) {
        const coord next = adjacentCell(cell, dir);
        count += letters.inRange(next.row, next.col) && letters.get(next.row, next.col) != '\0';
      }
      return count;
    };
    for (std::size_t i = 0; i + 1 < walk.cells.size() && i + 1 <= LAST_FIELD_INDEX; i++) {
      const coord& here = walk.cells[i];
      for (Direction dir = NORTH; dir <= WEST; dir++) {
        const coord cell = adjacentCell(here, dir);
        if (cell == walk.cells[i + 1])
          break;
        if (!letters.inRange(cell.row, cell.col) || letters.get(cell.row, cell.col) != '\0' ||
            walkCellsBeside(cell) != 1)
          continue;
        for (Direction out = NORTH; out <= WEST; out++) {
          const coord beyond = adjacentCell(cell, out);
          if (barred.inRange(beyond.row, beyond.col) && barred.get(beyond.row, beyond.col) == 0) {
            entrance_ = cell;
            entranceIndex_ = static_cast<int>(i) + 1;
            return true;
          }
        }
      }
    }
    return false;
  }

  // The field's characters in one run of memory with a border of empty cells all round, so
  // that a step never needs a bounds test, and what a count of reachable places needs.
  struct FlatField {
    int stride;
    std::vector<char> letters;
    std::vector<std::bitset<LAST_FIELD_INDEX + 1>> reached;
    std::vector<std::pair<int, int>> pending;  // a place and its position in the text
    std::vector<int> touched;  // the cells with a place reached, to be cleared for the next count
    int at(const coord& cell) const { return (cell.row + 1) * stride + cell.col + 1; }
  };

  // Every place the search can reach in the field entered at its entrance: a field cell with
  // a position it can be entered at. All of them end as dead ends.
  long reachOf(FlatField& flat) const {
    for (const int cell : flat.touched)
      flat.reached[static_cast<std::size_t>(cell)].reset();
    flat.touched.assign(1, flat.at(entrance_));
    const int steps[4] = {-flat.stride, 1, flat.stride, -1};  // north, east, south, west
    const int first = flat.at(entrance_);
    flat.pending.assign(1, {first, entranceIndex_});
    flat.reached[static_cast<std::size_t>(first)].set(static_cast<std::size_t>(entranceIndex_));
    long count = 1;
    while (!flat.pending.empty()) {
      const auto [place, previous] = flat.pending.back();
      flat.pending.pop_back();
      const int index = previous + 1;
      if (index > LAST_FIELD_INDEX)
        continue;
      const char needed = letterAt(index);
      for (const int step : steps) {
        const int next = place + step;
        auto& bits = flat.reached[static_cast<std::size_t>(next)];
        if (flat.letters[static_cast<std::size_t>(next)] == needed &&
            !bits.test(static_cast<std::size_t>(index))) {
          if (bits.none())
            flat.touched.push_back(next);
          bits.set(static_cast<std::size_t>(index));
          flat.pending.push_back({next, index});
          count++;
        }
      }
    }
    return count;
  }

  // The field's cells in the order in which a breadth-first walk over its places, position by
  // position from the entrance, first reaches them.
  std::vector<int> breadthFirst(FlatField& flat) const {
    for (const int cell : flat.touched)
      flat.reached[static_cast<std::size_t>(cell)].reset();
    const int steps[4] = {-flat.stride, 1, flat.stride, -1};  // north, east, south, west
    const int first = flat.at(entrance_);
    std::vector<int> order = {first};
    std::vector<std::pair<int, int>> queue = {{first, entranceIndex_}};
    flat.reached[static_cast<std::size_t>(first)].set(static_cast<std::size_t>(entranceIndex_));
    for (std::size_t next = 0; next < queue.size(); next++) {
      const auto [place, previous] = queue[next];
      const int index = previous + 1;
      if (index > LAST_FIELD_INDEX)
        continue;
      for (const int step : steps) {
        const int cell = place + step;
        auto& bits = flat.reached[static_cast<std::size_t>(cell)];
        if (flat.letters[static_cast<std::size_t>(cell)] == letterAt(index) &&
            !bits.test(static_cast<std::size_t>(index))) {
          if (bits.none())
            order.push_back(cell);
          bits.set(static_cast<std::size_t>(index));
          queue.push_back({cell, index});
        }
      }
    }
    flat.touched = order;
    return order;
  }

  // Gives field cells other characters where that lets the search reach more places, taking
  // the cells in the order they were laid, for a few rounds. The entrance keeps its I.
  void improve(kit::Grid<char>& field) {
    FlatField flat;
    flat.stride = field.colCount() + 2;
    const auto slots =
        static_cast<std::size_t>(flat.stride) * static_cast<std::size_t>(field.rowCount() + 2);
    flat.letters.assign(slots, '\0');
    flat.reached.resize(slots);
    for (const TrailCell& laid : cells_)
      flat.letters[static_cast<std::size_t>(flat.at(laid.cell))] =
          field[laid.cell.row][laid.cell.col];
    long reach = reachOf(flat);
    for (int round = 0; round < FIELD_ROUNDS; round++) {
      for (std::size_t k = 1; k < cells_.size(); k++) {
        char& letter = flat.letters[static_cast<std::size_t>(flat.at(cells_[k].cell))];
        const char was = letter;
        char best = was;
        for (const char other : {' ', 'I', 'V', 'X'}) {
          if (other == was)
            continue;
          letter = other;
          const long tried = reachOf(flat);
          if (tried > reach) {
            reach = tried;
            best = other;
          }
        }
        letter = best;
      }
    }
    for (const TrailCell& laid : cells_)
      field[laid.cell.row][laid.cell.col] =
          flat.letters[static_cast<std::size_t>(flat.at(laid.cell))];
    // The cells go in the order in which places in the field become reachable, position by
    // position: every place at the first few positions of the text beyond the entrance can be
    // reached within a first part of the order, so each first part adds about as much again.
    std::vector<int> place(flat.letters.size(), 0);
    for (std::size_t k = 0; k < cells_.size(); k++)
      place[static_cast<std::size_t>(flat.at(cells_[k].cell))] = static_cast<int>(k) + 1;
    std::vector<TrailCell> ordered;
    for (const int cell : breadthFirst(flat)) {
      int& k = place[static_cast<std::size_t>(cell)];
      if (k > 0) {
        ordered.push_back(cells_[static_cast<std::size_t>(k) - 1]);
        k = 0;
      }
    }
    for (const TrailCell& laid : cells_) {
      if (place[static_cast<std::size_t>(flat.at(laid.cell))] > 0)
        ordered.push_back(laid);
    }
    cells_ = std::move(ordered);
    for (const TrailCell& laid : cells_)
      decoys_.push_back({laid.cell, field[laid.cell.row][laid.cell.col]});
  }

  coord entrance_;
  int entranceIndex_ = 0;
  std::vector<TrailCell> cells_;
  std::vector<LaidDecoy> decoys_;  // the cells with their improved characters, in that order
};

// The blocks, columns by rows, for the corner walks of the field attempts, one attempt each:
// the smaller the block, the more room the field has, but the more the walk touches itself.
constexpr std::array<std::pair<int, int>, 5> FIELD_BLOCKS = {
    {{7, 7}, {6, 5}, {5, 6}, {8, 8}, {10, 10}}};

}  // namespace

long showTolerance(long targetMs) {
  return std::max(targetMs / 10, 2000L);
}

void generateTimedPuzzle(kit::Grid<char>& grid, coord& start, int cols, int rows,
                         std::uint32_t seed, long targetMs) {
  const long tolerance = showTolerance(targetMs);
  long shortest = std::numeric_limits<long>::max();
  long longest = 0;
  // One family of puzzles around one walk: puzzleOf(count, skipped) lays the first count of the
  // layout's decoys but those listed in skipped, and the show grows, if not strictly, with
  // count. Finds the shortest first part whose show reaches the time and takes it or the one
  // before, whichever is nearer; true when that is near enough.
  auto tryFamily = [&](const PlantedWalk& walk, const std::vector<LaidDecoy>& decoys) {
    auto puzzleOf = [&](long count, const std::vector<long>& skipped) {
      return layoutPuzzle(walk, decoys, count, seed, skipped);
    };
    const auto size = static_cast<long>(decoys.size());
    auto showWith = [&](long count, const std::vector<long>& skipped) {
      return checkPuzzle(puzzleOf(count, skipped), walk.cells.front()).showMilliseconds;
    };
    auto showOf = [&](long count) { return showWith(count, {}); };
    const long fewest = showOf(0), most = showOf(size);
    shortest = std::min(shortest, fewest);
    longest = std::max(longest, most);
    if (fewest > targetMs + tolerance || most < targetMs - tolerance)
      return false;
    long low = 0, high = size;
    while (low < high) {
      const long middle = low + (high - low) / 2;
      if (showOf(middle) >= targetMs)
        high = middle;
      else
        low = middle + 1;
    }
    long best = low;
    long bestShow = showOf(low);
    if (low > 0 && std::abs(showOf(low - 1) - targetMs) < std::abs(bestShow - targetMs)) {
      best = low - 1;
      bestShow = showOf(best);
    }
    std::vector<long> skipped;
    if (std::abs(bestShow - targetMs) > tolerance && low > 0) {
      // One decoy can open up a great deal at once, leaving the show short before it and long
      // after it. The decoys laid before it are then left out one by one, the latest first,
      // each for good while the show still reaches the time.
      best = low;
      bestShow = showOf(best);
      for (long k = low - 2;
           k >= 0 && k >= low - 1 - BRIDGE_TRIES && bestShow > targetMs + tolerance; k--) {
        skipped.insert(skipped.begin(), k);
        const long tried = showWith(best, skipped);
        if (tried < targetMs - tolerance)
          skipped.erase(skipped.begin());
        else
          bestShow = tried;
      }
    }
    if (std::abs(bestShow - targetMs) > tolerance)
      return false;
    grid = puzzleOf(best, skipped);
    start = walk.cells.front();
    return true;
  };

  // False trails beside walks of several kinds: the seed's own walk, then walks that spread
  // out and others in turn; and quiet walks, which alone come down to the shortest show, first
  // when the time is short and after the others when it is not.
  auto tryTrails = [&](int attempt, bool quiet) {
    const auto attemptSeed = static_cast<std::uint32_t>(
        mix(seed + 0x100000000ull * static_cast<std::uint64_t>(attempt)));
    const PlantedWalk walk = quiet              ? plantQuietWalk(cols, rows, attemptSeed)
                             : attempt == 0     ? plantWalk(cols, rows, seed)
                             : attempt % 2 == 1 ? plantSpreadWalk(cols, rows, attemptSeed)
                                                : plantWalk(cols, rows, attemptSeed);
    const TrailLayout layout(walk, cols, rows, attemptSeed);
    return tryFamily(walk, layout.decoys());
  };
  const bool shortShow = targetMs < QUIET_FIRST_BELOW_MS;
  for (int pass = 0; pass < 2; pass++) {
    const bool quiet = (pass == 0) == shortShow;
    const int first = quiet ? QUIET_ATTEMPTS_FROM : 0;
    const int count = quiet ? QUIET_TRAIL_ATTEMPTS : TIMED_ATTEMPTS;
    for (int attempt = first; attempt < first + count; attempt++) {
      if (tryTrails(attempt, quiet))
        return;
    }
  }
  // Fields of crossing false walks beside a walk packed into a corner, for the longest shows.
  for (std::size_t attempt = 0; attempt < FIELD_BLOCKS.size(); attempt++) {
    const auto attemptSeed =
        static_cast<std::uint32_t>(mix(seed + 0x100000000ull * (TIMED_ATTEMPTS + attempt)));
    const auto [blockCols, blockRows] = FIELD_BLOCKS[attempt];
    const std::optional<PlantedWalk> walk =
        plantCornerWalk(cols, rows, blockCols, blockRows, attemptSeed);
    if (!walk)
      continue;
    const FieldLayout layout(*walk, attemptSeed);
    if (tryFamily(*walk, layout.decoys()))
      return;
  }
  const std::string size = amount(cols, "column") + " by " + amount(rows, "row");
  kit::raiseError("a show of " + secondsText(targetMs) + " is out of reach on " + size +
                  ": with this seed its shows last from " + secondsText(shortest) + " to " +
                  secondsText(longest) +
                  (targetMs < SHORTEST_SHOW_MS
                       ? ", and no show lasts less than " + secondsText(SHORTEST_SHOW_MS)
                   : targetMs >= shortest && targetMs <= longest
                       ? ", but none of them within " + secondsText(tolerance) + " of it"
                       : ""));
}
