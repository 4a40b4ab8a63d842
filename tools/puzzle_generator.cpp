// Making puzzles: planting a walk that spells the numerals on a board of the requested size,
// and filling the rest of the board with decoys. The puzzles of a chosen show length
// (timed_puzzle.cpp) lay their false trails beside walks planted here.
#include "tools/puzzle_generator.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <string_view>

#include "kit/error.h"
#include "search/path_search.h"
#include "tools/walk_planting.h"

namespace {

using planting::amount;
using planting::DECOYS;
using planting::mix;
using planting::Random;

// Walks for the smallest boards, each stored as its start cell and its steps, in the
// orientation rows x cols with rows <= cols. The generator falls back on these when its own
// randomised search gives up, placing one anywhere it fits, turned and mirrored at random.
//
// They also mark out which boards can hold a walk at all: exactly those into which one of them
// fits, either way round. The walks were found with a satisfiability solver, given every cell
// of the board as a place the walk may use, with any character, and the rule that a revisited
// cell keeps its character; for each pattern of rows x cols the same solver showed that the
// board rows x (cols - 1) has no walk. Since the patterns form a staircase (one more row, fewer
// columns), every board that none of them fits into lies within one of those boards.
//
// A single row needs 169 cells (a plain exhaustive search agrees): there the walk can only
// reuse a cell by stepping straight back, which the text allows in few places.
struct WalkPattern {
  int rows;
  int cols;
  coord start;
  std::string_view steps;  // one of "NESW" per step, NUMERAL_SEQUENCE.length() - 1 of them
};

constexpr std::array<WalkPattern, 5> PATTERNS = {{
    {1,
     169,
     {0, 0},
     "EWEEEWWEEEEEWEEEEEEEEEEEEEEEEWEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"
     "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEWWEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"
     "EEEEEEEEEEEEEEEEEEEEEE"},
    {2,
     28,
     {0, 5},
     "WEWWSNWWSNWSNSNESENWSENEEEWSWEWENESENWSENSEEEEEENESEEENEEEESEENSENWESENEWSENWWWW"
     "WSWNWEESWWWWNWWWSWNWWWWWWSEENWWSNWSWNSWEEWWEEWNESWEENWSWEENSEENSEEEEEWNESWEEEENW"
     "EEEEESWEEENSEENSEENSEN"},
    {3,
     11,
     {0, 4},
     "SNSSEWNSEWWWEWEEENWSENWSNNSWWEWEENWWWSWNEESEEESEENENWSWWWSEEEEEENWSNEWWWWNESEESE"
     "NWWSEENWWSWNWNWWWSSEEENWWSEENWWSNNWSEWWENSWENSENWSNWWSWSNNEESENSEESENSENEEWNWSWN"
     "SWWSEENSEEEENWWESNEWNE"},
    {4,
     8,
     {0, 2},
     "WEWSWENSWESWEWENWNESWNESNEESEWEWNWSWNESSEENWNESESENESWNENWWSSWWENWNSEWWNSENWSESE"
     "NWWSEWSEENEENWSENWSWNEEENWWSEESSWWWWNNEEEWWWWENWSEWWNESEWSEENWWENESEEWSENWEESWNW"
     "EENWWSEWSWWENWWESSWWWN"},
    {5,
     6,
     {2, 2},
     "NSNNWESNEEESNSNWWSWNESWNSSNWNSNSESEENESWNSSESWNWWNENWSENESSWWSWNWSEWNNEEWNESWNEN"
     "WSSSSNWNESENESWNESWSENNNESSWNNWNSSWNEWNSSWSNENESESNENESSNWNSSENSSWNWNSWNESNNWSES"
     "NNESSWNSWSWNWNENEWNSWN"},
}};

// Steps the randomised search may try on one attempt, and attempts before the fallback: about
// 40 milliseconds in all on a board where every attempt fails.
constexpr long ATTEMPT_BUDGET = 2000;
constexpr int ATTEMPTS = 200;
constexpr std::size_t DEAD_STATE_SLOTS = 2 * ATTEMPT_BUDGET + 1;
constexpr std::array<int, 4> REVISIT_PERCENTS = {25, 100, 75, 100};
// Tries at a quiet walk, alternately spread and packed, before falling back.
constexpr int QUIET_TRIES = 40;

coord step(const coord& cell, char move) {
  switch (move) {
    case 'N':
      return adjacentCell(cell, NORTH);
    case 'E':
      return adjacentCell(cell, EAST);
    case 'S':
      return adjacentCell(cell, SOUTH);
    case 'W':
      return adjacentCell(cell, WEST);
  }
  return cell;
}

// Randomised depth-first planting: from the start cell, each step goes to a neighbour that is
// still free (it then takes the needed character) or that already holds the needed character.
// Whether such reused cells are tried before free ones is drawn afresh at every step, with a
// preference that changes from one attempt to the next (REVISIT_PERCENTS): a low one spreads the
// walk over a large board, a high one packs it into few cells, which small boards need. A
// memo of failed states (the characters laid so far, the position in the text and the cell)
// keeps an attempt from exploring the same situation twice.
//
// A quiet attempt plants only walks along which the program's search meets no dead end: at every
// step, each neighbour in a direction the search tries before the step taken holds, or will be
// given, some other character than the one looked for. Free cells that must not take a
// character are counted per character, so that stepping back undoes exactly what a step added.
class WalkPlanter {
 public:
  WalkPlanter(int cols, int rows, Random& random) : cols_(cols), rows_(rows), random_(random) {}

  bool attempt(const coord& start, int revisitPercent, long budget, bool quiet = false) {
    letters_.resize(rows_, cols_);
    cells_.clear();
    revisitPercent_ = revisitPercent;
    budget_ = budget;
    quiet_ = quiet;
    std::fill(barred_.begin(), barred_.end(), 0);
    barred_.resize(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_) * 5, 0);
    letters_[start.row][start.col] = NUMERAL_SEQUENCE[0];
    hash_ = keyOf(start, NUMERAL_SEQUENCE[0]);
    std::fill(dead_.begin(), dead_.end(), 0);
    cells_.push_back(start);
    return extend(0, start);
  }

  PlantedWalk result() const { return {cells_, letters_}; }

 private:
  bool extend(int index, const coord& cell) {
    const int next = index + 1;
    if (next == static_cast<int>(NUMERAL_SEQUENCE.length()))
      return true;
    const std::uint64_t state = hash_ ^ mix((cellNumber(cell) * 256 + index) * 2 + 1);
    if (isDead(state))
      return false;
    if (--budget_ < 0)
      return false;
    const char needed = NUMERAL_SEQUENCE[static_cast<std::size_t>(next)];

    std::array<coord, 4> reused{}, fresh{};
    int reusedCount = 0, freshCount = 0;
    for (Direction dir = NORTH; dir <= WEST; dir++) {
      const coord neighbor = adjacentCell(cell, dir);
      if (!letters_.inRange(neighbor.row, neighbor.col))
        continue;
      const char held = letters_.get(neighbor.row, neighbor.col);
      if (held == needed) {
        reused[reusedCount++] = neighbor;
      } else if (held == '\0') {
        fresh[freshCount++] = neighbor;
      }
    }
    shuffle(reused, reusedCount);
    shuffle(fresh, freshCount);
    std::array<coord, 4> order{};
    int count = 0;
    const bool reuseFirst = random_.chance(revisitPercent_);
    for (int group = 0; group < 2; group++) {
      const bool takeReused = (group == 0) == reuseFirst;
      const auto& from = takeReused ? reused : fresh;
      const int fromCount = takeReused ? reusedCount : freshCount;
      for (int i = 0; i < fromCount; i++)
        order[count++] = from[i];
    }

    for (int i = 0; i < count; i++) {
      const coord& neighbor = order[i];
      const bool isFresh = letters_.get(neighbor.row, neighbor.col) == '\0';
      if (quiet_ && !barTriedBefore(cell, neighbor, needed, +1))
        continue;
      if (isFresh) {
        letters_[neighbor.row][neighbor.col] = needed;
        hash_ ^= keyOf(neighbor, needed);
      }
      cells_.push_back(neighbor);
      if (extend(next, neighbor))
        return true;
      cells_.pop_back();
      if (isFresh) {
        letters_[neighbor.row][neighbor.col] = '\0';
        hash_ ^= keyOf(neighbor, needed);
      }
      if (quiet_)
        barTriedBefore(cell, neighbor, needed, -1);
      if (budget_ < 0)
        return false;
    }
    markDead(state);
    return false;
  }

  // For a quiet step from cell to target, taken for the character needed: true when target
  // may take or holds it and no neighbour the search tries first holds it. Then (by = +1) the
  // free ones among those neighbours are barred from it, or (by = -1) let go again.
  bool barTriedBefore(const coord& cell, const coord& target, char needed, int by) {
    const std::size_t bit = static_cast<std::size_t>(characterNumber(needed));
    if (by > 0) {
      if (letters_.get(target.row, target.col) == '\0' &&
          barred_[cellNumber(target) * 5 + bit] != 0)
        return false;
      for (Direction dir = NORTH; dir <= WEST; dir++) {
        const coord before = adjacentCell(cell, dir);
        if (before == target)
          break;
        if (letters_.inRange(before.row, before.col) &&
            letters_.get(before.row, before.col) == needed)
          return false;
      }
    }
    for (Direction dir = NORTH; dir <= WEST; dir++) {
      const coord before = adjacentCell(cell, dir);
      if (before == target)
        break;
      if (letters_.inRange(before.row, before.col) && letters_.get(before.row, before.col) == '\0')
        barred_[cellNumber(before) * 5 + bit] += static_cast<std::uint16_t>(by);
    }
    return true;
  }

  static int characterNumber(char ch) {
    const std::string_view characters = " IVXL";
    return static_cast<int>(characters.find(ch));
  }

  std::uint64_t cellNumber(const coord& cell) const {
    return static_cast<std::uint64_t>(cell.row) * static_cast<std::uint64_t>(cols_) +
           static_cast<std::uint64_t>(cell.col);
  }

  // The characters laid so far are hashed as the exclusive or of one key per cell and character.
  std::uint64_t keyOf(const coord& cell, char letter) const {
    return mix((cellNumber(cell) * 256 + static_cast<unsigned char>(letter)) * 2);
  }

  // The failed states of this attempt, as hashes in an open-addressed table (0 marks a free
  // slot). An attempt records at most ATTEMPT_BUDGET of them, so the table never fills. Two
  // states with the same hash would only make the search skip a branch it could have taken;
  // the walk it plants is right whatever happens here.
  std::size_t slotOf(std::uint64_t state) const { return (state >> 20) % DEAD_STATE_SLOTS; }

  bool isDead(std::uint64_t state) const {
    state |= 1;
    for (std::size_t slot = slotOf(state); dead_[slot] != 0; slot = (slot + 1) % DEAD_STATE_SLOTS)
      if (dead_[slot] == state)
        return true;
    return false;
  }

  void markDead(std::uint64_t state) {
    state |= 1;
    std::size_t slot = slotOf(state);
    while (dead_[slot] != 0 && dead_[slot] != state)
      slot = (slot + 1) % DEAD_STATE_SLOTS;
    dead_[slot] = state;
  }

  void shuffle(std::array<coord, 4>& cells, int count) {
    for (int i = count - 1; i > 0; i--)
      std::swap(cells[i], cells[random_.below(i + 1)]);
  }

  int cols_;
  int rows_;
  Random& random_;
  kit::Grid<char> letters_;
  std::vector<coord> cells_;
  int revisitPercent_ = 0;
  long budget_ = 0;
  std::uint64_t hash_ = 0;
  std::vector<std::uint64_t> dead_ = std::vector<std::uint64_t>(DEAD_STATE_SLOTS, 0);
  bool quiet_ = false;
  std::vector<std::uint16_t> barred_;  // per free cell and character: steps that bar it
};

// Where a pattern goes on a board: turned (its rows becoming columns), mirrored top to bottom
// and left to right, then shifted down and to the right.
struct Placement {
  bool turned = false;
  bool flipRows = false;
  bool flipCols = false;
  int top = 0;
  int left = 0;
};

PlantedWalk layPattern(const WalkPattern& pattern, int cols, int rows, const Placement& where) {
  const int height = where.turned ? pattern.cols : pattern.rows;
  const int width = where.turned ? pattern.rows : pattern.cols;
  auto place = [&](const coord& inPattern) {
    coord cell = where.turned ? coord{inPattern.col, inPattern.row} : inPattern;
    if (where.flipRows)
      cell.row = height - 1 - cell.row;
    if (where.flipCols)
      cell.col = width - 1 - cell.col;
    return coord{cell.row + where.top, cell.col + where.left};
  };

  PlantedWalk walk;
  walk.letters.resize(rows, cols);
  coord inPattern = pattern.start;
  for (std::size_t index = 0; index < NUMERAL_SEQUENCE.length(); index++) {
    if (index > 0)
      inPattern = step(inPattern, pattern.steps[index - 1]);
    const coord cell = place(inPattern);
    walk.letters[cell.row][cell.col] = NUMERAL_SEQUENCE[index];
    walk.cells.push_back(cell);
  }
  return walk;
}

// Lays one of the patterns that fit anywhere on the board, turned, mirrored and shifted at
// random.
PlantedWalk placePattern(int cols, int rows, Random& random) {
  auto fits = [&](const WalkPattern& pattern, bool turned) {
    return turned ? pattern.cols <= rows && pattern.rows <= cols
                  : pattern.rows <= rows && pattern.cols <= cols;
  };
  std::vector<const WalkPattern*> fitting;
  for (const WalkPattern& pattern : PATTERNS) {
    if (fits(pattern, false) || fits(pattern, true))
      fitting.push_back(&pattern);
  }
  // canHostWalk has been checked, so at least one pattern fits.
  const WalkPattern& pattern =
      *fitting[static_cast<std::size_t>(random.below(static_cast<int>(fitting.size())))];

  Placement where;
  where.turned =
      fits(pattern, false) && fits(pattern, true) ? random.chance(50) : fits(pattern, true);
  where.flipRows = random.chance(50);
  where.flipCols = random.chance(50);
  where.top = random.below(rows - (where.turned ? pattern.cols : pattern.rows) + 1);
  where.left = random.below(cols - (where.turned ? pattern.rows : pattern.cols) + 1);
  return layPattern(pattern, cols, rows, where);
}

char randomDecoy(Random& random) {
  int total = 0;
  for (const auto& [decoy, weight] : DECOYS)
    total += weight;
  int pick = random.below(total);
  for (const auto& [decoy, weight] : DECOYS) {
    if (pick < weight)
      return decoy;
    pick -= weight;
  }
  return DECOYS.back().first;
}

void checkSize(int cols, int rows) {
  const std::string size = amount(cols, "column") + " by " + amount(rows, "row");
  if (cols < 1 || rows < 1 || cols > MAX_BOARD_SIDE || rows > MAX_BOARD_SIDE) {
    kit::raiseError("a board needs from 1 to " + std::to_string(MAX_BOARD_SIDE) +
                    " columns and rows, not " + size);
  }
  if (!canHostWalk(cols, rows)) {
    kit::raiseError(size + " is too small for a walk spelling the numerals; with " +
                    amount(cols, "column") + " a board needs at least " +
                    amount(minimumOtherSide(cols), "row"));
  }
}

}  // namespace

int minimumOtherSide(int side) {
  int fewest = std::numeric_limits<int>::max();
  for (const WalkPattern& pattern : PATTERNS) {
    if (pattern.rows <= side)
      fewest = std::min(fewest, pattern.cols);
    if (pattern.cols <= side)
      fewest = std::min(fewest, pattern.rows);
  }
  return fewest;
}

bool canHostWalk(int cols, int rows) {
  return cols >= 1 && rows >= 1 && rows >= minimumOtherSide(cols);
}

std::vector<PlantedWalk> storedWalks() {
  std::vector<PlantedWalk> walks;
  for (const WalkPattern& pattern : PATTERNS)
    walks.push_back(layPattern(pattern, pattern.cols, pattern.rows, Placement{}));
  return walks;
}

PlantedWalk plantWalk(int cols, int rows, std::uint32_t seed) {
  checkSize(cols, rows);
  Random random(seed);
  WalkPlanter planter(cols, rows, random);
  for (int attempt = 0; attempt < ATTEMPTS; attempt++) {
    const coord start{random.below(rows), random.below(cols)};
    const int revisitPercent =
        REVISIT_PERCENTS[static_cast<std::size_t>(attempt) % REVISIT_PERCENTS.size()];
    if (planter.attempt(start, revisitPercent, ATTEMPT_BUDGET))
      return planter.result();
  }
  return placePattern(cols, rows, random);
}

void generatePuzzle(kit::Grid<char>& grid, coord& start, int cols, int rows, std::uint32_t seed) {
  PlantedWalk walk = plantWalk(cols, rows, seed);
  // The decoys come from a stream of their own, so that they do not depend on how many
  // numbers the planting drew.
  Random random(seed ^ 0x9e3779b9u);
  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < cols; c++) {
      if (walk.letters[r][c] == '\0')
        walk.letters[r][c] = randomDecoy(random);
    }
  }
  grid = std::move(walk.letters);
  start = walk.cells.front();
}

std::string formatPuzzleFile(const kit::Grid<char>& grid, const coord& start) {
  std::string text = std::to_string(grid.colCount()) + " " + std::to_string(grid.rowCount()) +
                     "\n" + std::to_string(start.row) + " " + std::to_string(start.col) + "\n";
  for (int r = 0; r < grid.rowCount(); r++) {
    for (int c = 0; c < grid.colCount(); c++)
      text += grid.get(r, c);
    text += '\n';
  }
  return text;
}

namespace planting {

std::string amount(int n, const std::string& thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

PlantedWalk plantSpreadWalk(int cols, int rows, std::uint32_t seed) {
  Random random(seed);
  WalkPlanter planter(cols, rows, random);
  for (int attempt = 0; attempt < ATTEMPTS / 10; attempt++) {
    const coord start{random.below(rows), random.below(cols)};
    if (planter.attempt(start, 0, ATTEMPT_BUDGET))
      return planter.result();
  }
  return plantWalk(cols, rows, seed);
}

// WalkPlanter's quiet attempts, alternately spread and packed.
PlantedWalk plantQuietWalk(int cols, int rows, std::uint32_t seed) {
  checkSize(cols, rows);
  Random random(seed);
  WalkPlanter planter(cols, rows, random);
  for (int attempt = 0; attempt < QUIET_TRIES; attempt++) {
    const coord start{random.below(rows), random.below(cols)};
    const int revisitPercent =
        attempt % 2 == 0 ? 0 : REVISIT_PERCENTS[static_cast<std::size_t>(attempt / 2) % 4];
    if (planter.attempt(start, revisitPercent, ATTEMPT_BUDGET, true))
      return planter.result();
  }
  return plantSpreadWalk(cols, rows, seed);
}

PlantedWalk plantTopRowWalk(int cols, int rows, std::uint32_t seed) {
  Random random(seed);
  WalkPlanter planter(cols, rows, random);
  for (int attempt = 0; attempt < ATTEMPTS / 10; attempt++) {
    const coord start{0, random.below(cols)};
    const int revisitPercent =
        REVISIT_PERCENTS[static_cast<std::size_t>(attempt) % REVISIT_PERCENTS.size()];
    if (planter.attempt(start, revisitPercent, ATTEMPT_BUDGET))
      return planter.result();
  }
  return plantWalk(cols, rows, seed);
}

}  // namespace planting
