// Properties of the path search, checked on a few hundred generated puzzles of many shapes
// rather than on hand-made ones: the walk found is right, the search never enters the same
// (cell, index) twice, it finds the first walk in N, E, S, W order, and without the L there is
// no walk at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "search/path_search.h"
#include "support/search_reference.h"
#include "tools/puzzle_generator.h"

namespace {

struct Shape {
  int cols;
  int rows;
};

struct EnteredTwice {};

// A display that draws nothing: it checks that the feedback calls nest and records what the
// search entered. The depth of a markOnPath (the number of cells marked and not yet unmarked)
// is the index at which the cell is entered.
class CheckingDisplay {
 public:
  void markOnPath(const coord& cell) {
    const auto state = std::make_pair(cell, static_cast<int>(open_.size()));
    if (!entered_.insert(state).second) {
      // A search that enters states again may never finish on these puzzles: stop it here.
      ADD_FAILURE() << "cell " << cell << " entered twice at index " << state.second;
      throw EnteredTwice{};
    }
    open_.push_back(cell);
    deadEndPending_ = false;
  }

  void markDeadEnd(const coord& cell) {
    if (open_.empty() || open_.back() != cell) {
      ADD_FAILURE() << "markDeadEnd for " << cell << " which is not the newest cell of the walk";
    }
    deadEndPending_ = true;
  }

  void unmarkCell(const coord& cell) {
    if (!deadEndPending_)
      ADD_FAILURE() << "unmarkCell for " << cell << " without markDeadEnd";
    if (open_.empty() || open_.back() != cell) {
      ADD_FAILURE() << "unmarkCell for " << cell << " which is not the newest cell of the walk";
    } else {
      open_.pop_back();
    }
    deadEndPending_ = false;
    unmarks_++;
  }

  // The cells marked and not unmarked, in marking order: the walk, after a success.
  const std::vector<coord>& openCells() const { return open_; }
  int entries() const { return static_cast<int>(entered_.size()); }
  int unmarks() const { return unmarks_; }

 private:
  std::vector<coord> open_;
  std::set<std::pair<coord, int>> entered_;
  bool deadEndPending_ = false;
  int unmarks_ = 0;
};

bool holds(const kit::Grid<char>& grid, const coord& cell, char wanted) {
  return grid.inRange(cell.row, cell.col) && grid.get(cell.row, cell.col) == wanted;
}

// The first walk in N, E, S, W order found the plainest way: try every direction in order at
// every step, no memo, first success wins. Gives up (returning false with `exhausted` set)
// after `budget` calls, since without a memo some puzzles take exponentially long.
class BruteForce {
 public:
  BruteForce(const kit::Grid<char>& grid, long budget) : grid_(grid), budget_(budget) {}

  bool solve(const coord& start, std::vector<coord>& walk) {
    walk.clear();
    return visit(0, start, walk);
  }
  bool exhausted() const { return budget_ < 0; }

 private:
  bool visit(std::size_t index, const coord& cell, std::vector<coord>& walk) {
    if (index == NUMERAL_SEQUENCE.length())
      return true;
    if (--budget_ < 0)
      return false;
    if (!holds(grid_, cell, NUMERAL_SEQUENCE[index]))
      return false;
    walk.push_back(cell);
    const coord moves[] = {{cell.row - 1, cell.col},
                           {cell.row, cell.col + 1},
                           {cell.row + 1, cell.col},
                           {cell.row, cell.col - 1}};
    for (const coord& next : moves) {
      if (visit(index + 1, next, walk))
        return true;
      if (budget_ < 0)
        return false;
    }
    walk.pop_back();
    return false;
  }

  const kit::Grid<char>& grid_;
  long budget_;
};

// Every board from 2 up to 29 columns and rows that can hold a walk, except the squares,
// thinned out to keep the run short, and the thin boards at the edge of what is possible.
std::vector<Shape> propertyShapes() {
  std::vector<Shape> shapes;
  for (int cols = 2; cols <= 29; cols++) {
    for (int rows = 2; rows <= 29; rows++) {
      if (cols != rows && (cols * 7 + rows * 3) % 4 == 0 && canHostWalk(cols, rows)) {
        shapes.push_back({cols, rows});
      }
    }
  }
  for (int side = 1; side <= 4; side++) {
    const int other = minimumOtherSide(side);
    shapes.push_back({side, other});
    shapes.push_back({other + 3, side});
  }
  return shapes;
}

std::string describe(const Shape& shape, std::uint32_t seed) {
  return std::to_string(shape.cols) + " columns by " + std::to_string(shape.rows) + " rows, seed " +
         std::to_string(seed);
}

TEST(SearchProperties, FindsAValidWalkOnEveryGeneratedPuzzle) {
  const std::vector<Shape> shapes = propertyShapes();
  ASSERT_GE(shapes.size(), 150u);
  int puzzles = 0;
  for (std::size_t k = 0; k < shapes.size(); k++) {
    const Shape shape = shapes[k];
    const auto seed = static_cast<std::uint32_t>(1000 + 17 * k);
    SCOPED_TRACE(describe(shape, seed));
    kit::Grid<char> grid;
    coord start;
    generatePuzzle(grid, start, shape.cols, shape.rows, seed);

    CheckingDisplay display;
    kit::Stack<coord> path;
    ASSERT_TRUE(solvePuzzle(display, grid, NUMERAL_SEQUENCE, start, path));
    const std::vector<coord> walk = popAll(path);
    ASSERT_EQ(walk.size(), NUMERAL_SEQUENCE.length());
    EXPECT_EQ(walk.front(), start);
    for (std::size_t i = 0; i < walk.size(); i++) {
      ASSERT_TRUE(holds(grid, walk[i], NUMERAL_SEQUENCE[i])) << "position " << i;
      if (i > 0) {
        const int rowStep = walk[i].row - walk[i - 1].row;
        const int colStep = walk[i].col - walk[i - 1].col;
        ASSERT_EQ(rowStep * rowStep + colStep * colStep, 1) << "position " << i;
      }
    }
    // What is still marked on the board is the walk itself, in walking order.
    EXPECT_EQ(display.openCells(), walk);
    // Every entry either stays on the walk or is closed as a dead end.
    EXPECT_EQ(display.entries(), display.unmarks() + static_cast<int>(walk.size()));
    EXPECT_EQ(walk, firstWalk(grid, NUMERAL_SEQUENCE, start));
    puzzles++;
  }
  EXPECT_EQ(puzzles, static_cast<int>(shapes.size()));
}

TEST(SearchProperties, FindsTheSameWalkAsAPlainBruteForceOnSmallPuzzles) {
  int compared = 0, tried = 0;
  for (int cols = 5; cols <= 10; cols++) {
    for (int rows = 5; rows <= 10; rows++) {
      if (!canHostWalk(cols, rows))
        continue;
      for (std::uint32_t seed = 0; seed < 3; seed++) {
        const Shape shape{cols, rows};
        SCOPED_TRACE(describe(shape, seed));
        kit::Grid<char> grid;
        coord start;
        generatePuzzle(grid, start, cols, rows, seed);
        CheckingDisplay display;
        kit::Stack<coord> path;
        ASSERT_TRUE(solvePuzzle(display, grid, NUMERAL_SEQUENCE, start, path));
        const std::vector<coord> walk = popAll(path);

        tried++;
        BruteForce brute(grid, 300000);
        std::vector<coord> bruteWalk;
        const bool found = brute.solve(start, bruteWalk);
        if (brute.exhausted())
          continue;
        ASSERT_TRUE(found);
        EXPECT_EQ(walk, bruteWalk);
        compared++;
      }
    }
  }
  // The budget is there for the rare puzzle that sends the brute force down a long detour;
  // most must be compared in full.
  EXPECT_GE(compared, tried * 2 / 3) << compared << " of " << tried << " compared";
}

TEST(SearchProperties, FindsNoWalkOnceTheLIsGone) {
  const std::vector<Shape> shapes = propertyShapes();
  for (std::size_t k = 0; k < shapes.size(); k += 2) {
    const Shape shape = shapes[k];
    const auto seed = static_cast<std::uint32_t>(5000 + k);
    SCOPED_TRACE(describe(shape, seed));
    kit::Grid<char> grid;
    coord start;
    generatePuzzle(grid, start, shape.cols, shape.rows, seed);
    int replaced = 0;
    for (int r = 0; r < grid.rowCount(); r++) {
      for (int c = 0; c < grid.colCount(); c++) {
        if (grid[r][c] == 'L') {
          grid[r][c] = 'X';
          replaced++;
        }
      }
    }
    ASSERT_GE(replaced, 1);

    CheckingDisplay display;
    kit::Stack<coord> path;
    EXPECT_FALSE(solvePuzzle(display, grid, NUMERAL_SEQUENCE, start, path));
    EXPECT_TRUE(path.isEmpty());
    EXPECT_TRUE(display.openCells().empty());
    // The start cell at least was entered and closed again.
    EXPECT_GE(display.unmarks(), 1);
    EXPECT_EQ(display.entries(), display.unmarks());
  }
}

}  // namespace
