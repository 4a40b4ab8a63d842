// Making puzzles: planting a walk, filling the board with decoys, and laying false trails
// for a show of a chosen length.
#include "tools/puzzle_generator.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string_view>

#include "kit/error.h"
#include "search/path_search.h"
#include "search/puzzle_check.h"

namespace {

// Random numbers that are the same for a seed on every platform: the Mersenne Twister's output
// is fixed by the language standard, but the standard library's distributions are not, so the
// mapping onto a range is done here.
class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}

  // A number from 0 to n - 1 (n at least 1), each equally likely: draws from the top end of the
  // generator's range that would favour the low numbers are thrown away and drawn again.
  int below(int n) {
    const std::uint64_t range = std::uint64_t{1} << 32;
    const std::uint64_t limit = range - range % static_cast<std::uint64_t>(n);
    std::uint64_t draw;
    do {
      draw = static_cast<std::uint64_t>(engine_()) & 0xffffffffu;
    } while (draw >= limit);
    return static_cast<int>(draw % static_cast<std::uint64_t>(n));
  }

  bool chance(int percent) { return below(100) < percent; }

 private:
  std::mt19937 engine_;
};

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

// The decoys, weighted by how often each appears: mostly the characters of the text, so that
// the search follows false trails and shows dead ends, and now and then an L.
constexpr std::array<std::pair<char, int>, 5> DECOYS = {
    {{' ', 10}, {'I', 10}, {'V', 5}, {'X', 10}, {'L', 1}}};

// Steps the randomised search may try on one attempt, and attempts before the fallback: about
// 40 milliseconds in all on a board where every attempt fails.
constexpr long ATTEMPT_BUDGET = 2000;
constexpr int ATTEMPTS = 200;
constexpr std::size_t DEAD_STATE_SLOTS = 2 * ATTEMPT_BUDGET + 1;
constexpr std::array<int, 4> REVISIT_PERCENTS = {25, 100, 75, 100};

// A well-mixed 64-bit value for n: nearby numbers give unrelated results.
std::uint64_t mix(std::uint64_t n) {
  n += 0x9e3779b97f4a7c15u;
  n = (n ^ (n >> 30)) * 0xbf58476d1ce4e5b9u;
  n = (n ^ (n >> 27)) * 0x94d049bb133111ebu;
  return n ^ (n >> 31);
}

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

// "1 row", "2 rows".
std::string amount(int n, const std::string& thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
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

namespace {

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
// Tries at a quiet walk, alternately spread and packed, before falling back.
constexpr int QUIET_TRIES = 40;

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
      : walk_(walk), random_(seed), letters_(walk.letters) {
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

  // The number of trail cells in the whole layout.
  long size() const { return static_cast<long>(trail_.size()); }

  // The puzzle with the first count trail cells laid, and quiet decoys everywhere else.
  // With skipped, the trail cells it lists (in increasing order) are left out.
  kit::Grid<char> puzzle(long count, std::uint32_t seed, const std::vector<long>& skipped) const {
    kit::Grid<char> grid = walk_.letters;
    auto lay = [&](long k) {
      const TrailCell& trail = trail_[static_cast<std::size_t>(k)];
      grid[trail.cell.row][trail.cell.col] = letterAt(trail.index);
    };
    auto skip = skipped.begin();
    for (long k = 0; k < count; k++) {
      if (skip != skipped.end() && *skip == k)
        ++skip;
      else
        lay(k);
    }
    fillQuietly(grid, walk_.cells.front(), seed);
    return grid;
  }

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
      trail_.push_back({cell, index});
      if (index < LAST_TRAIL_INDEX)
        open.push_back({cell, index, {NORTH, EAST, SOUTH, WEST}});
    }
  }

  const PlantedWalk& walk_;
  Random random_;
  kit::Grid<char> letters_;  // the walk's and the trails' characters; zero elsewhere
  kit::Grid<int> looksFor_;  // on the walk and trails: the characters the search looks for next
  std::vector<TrailCell> trail_;
};

}  // namespace

namespace {

// A walk that takes a free cell whenever it can, so that it touches itself, and makes the
// search turn aside, as little as it can. Falls back on plantWalk where no such walk is found.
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

// A walk along which the search turns aside nowhere (a quiet walk, see WalkPlanter), spread
// over free cells where it can: the shortest shows need one. Falls back on plantSpreadWalk
// where no such walk is found.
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
  Random random(seed);
  WalkPlanter planter(blockCols, blockRows, random);
  std::optional<PlantedWalk> block;
  for (int attempt = 0; attempt < ATTEMPTS / 10 && !block; attempt++) {
    const coord start{0, random.below(blockCols)};
    const int revisitPercent =
        REVISIT_PERCENTS[static_cast<std::size_t>(attempt) % REVISIT_PERCENTS.size()];
    if (planter.attempt(start, revisitPercent, ATTEMPT_BUDGET))
      block = planter.result();
  }
  if (!block)
    block = plantWalk(blockCols, blockRows, seed);
  const int top = rows - blockRows;
  PlantedWalk walk;
  walk.letters.resize(rows, cols);
  for (int r = 0; r < blockRows; r++) {
    for (int c = 0; c < blockCols; c++)
      walk.letters[top + r][c] = block->letters[r][c];
  }
  for (const coord& cell : block->cells)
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
  FieldLayout(const PlantedWalk& walk, std::uint32_t seed) : walk_(walk) {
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

  // The number of cells in the whole field.
  long size() const { return static_cast<long>(cells_.size()); }

  // The puzzle with the first count field cells laid, and quiet decoys everywhere else.
  // With skipped, the field cells it lists (in increasing order) are left out.
  kit::Grid<char> puzzle(long count, std::uint32_t seed, const std::vector<long>& skipped) const {
    kit::Grid<char> grid = walk_.letters;
    auto lay = [&](long k) {
      const coord& cell = cells_[static_cast<std::size_t>(k)].cell;
      grid[cell.row][cell.col] = letters_[static_cast<std::size_t>(k)];
    };
    auto skip = skipped.begin();
    for (long k = 0; k < count; k++) {
      if (skip != skipped.end() && *skip == k)
        ++skip;
      else
        lay(k);
    }
    fillQuietly(grid, walk_.cells.front(), seed);
    return grid;
  }

 private:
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
      letters_.push_back(field[laid.cell.row][laid.cell.col]);
  }

  const PlantedWalk& walk_;
  coord entrance_;
  int entranceIndex_ = 0;
  std::vector<TrailCell> cells_;
  std::vector<char> letters_;  // the character of each field cell, in the same order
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
  // One family of puzzles around one walk: puzzleOf(count, skipped) lays the first count of its
  // decoys but those listed in skipped, and the show grows, if not strictly, with count. Finds
  // the shortest first part whose show reaches the time and takes it or the one before,
  // whichever is nearer; true when that is near enough.
  auto tryFamily = [&](const PlantedWalk& walk, long size, const auto& puzzleOf) {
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
    return tryFamily(walk, layout.size(), [&](long count, const std::vector<long>& skipped) {
      return layout.puzzle(count, seed, skipped);
    });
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
    if (tryFamily(*walk, layout.size(), [&](long count, const std::vector<long>& skipped) {
          return layout.puzzle(count, seed, skipped);
        }))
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
