// The kit's containers: the character grid, the vector, the stack, the map and the set.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kit/grid.h"
#include "kit/map.h"
#include "kit/pool.h"
#include "kit/stack.h"
#include "kit/vector.h"
#include "support/expect_error.h"
#include "support/grids.h"

namespace {

using CharGrid = kit::Grid<char>;

// A position, ordered by row and then column, as the program's own cells are.
struct Cell {
  int row;
  int col;
  // Compares members in declaration order, so row must stay declared before col. It also brings
  // the == that the stack tests use to compare cells, and the ordering the map test relies on for
  // its keys.
  auto operator<=>(const Cell&) const = default;
};

// The same order in one number, for the map: each half offset so that signed order is kept.
std::uint64_t orderRank(const Cell& cell) {
  const auto half = [](int value) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(value) ^ 0x80000000u);
  };
  return half(cell.row) << 32 | half(cell.col);
}

// A grid of 3 rows and 4 columns whose every cell holds a different letter, 'a' upwards row by
// row, written through the indexing.
CharGrid lettered3x4() {
  CharGrid grid;
  grid.resize(3, 4);
  // The letter at (r, c) is 'a' + 4r + c: (1, 2) gives 'a' + 6 = 'g' and the last cell (2, 3)
  // gives 'a' + 11 = 'l'.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c)
      grid[r][c] = static_cast<char>('a' + r * 4 + c);
  }
  return grid;
}

// The rows of an untouched lettered3x4(). Tests compare against it after a refused or out-of-range
// call to show that no cell moved or changed.
const std::vector<std::string> LETTERED_ROWS = {"abcd", "efgh", "ijkl"};

TEST(Grid, StartsEmpty) {
  const CharGrid grid;
  EXPECT_EQ(grid.rowCount(), 0);
  EXPECT_EQ(grid.colCount(), 0);
  EXPECT_FALSE(grid.inRange(0, 0));
}

TEST(Grid, ResizeGivesRowsThenColumnsOfZeroCharacters) {
  CharGrid grid;
  grid.resize(2, 3);
  EXPECT_EQ(grid.rowCount(), 2);
  EXPECT_EQ(grid.colCount(), 3);
  // The length is given explicitly because a literal of zero characters would end at its first one
  // and make an empty string.
  EXPECT_EQ(rowsOf(grid), (std::vector<std::string>{std::string(3, '\0'), std::string(3, '\0')}));
}

TEST(Grid, ResizeDiscardsTheOldCells) {
  // Starting from letters makes leftovers visible: a resize that kept the old cells would show
  // "ab" and "ef" here.
  CharGrid grid = lettered3x4();
  grid.resize(2, 2);
  EXPECT_EQ(rowsOf(grid), (std::vector<std::string>{std::string(2, '\0'), std::string(2, '\0')}));
  grid.resize(0, 0);
  EXPECT_EQ(grid.rowCount(), 0);
  EXPECT_EQ(grid.colCount(), 0);
  EXPECT_FALSE(grid.inRange(0, 0));
}

TEST(Grid, ResizeAllowsAnEmptyDimension) {
  CharGrid grid;
  // A zero in one dimension does not collapse the other, so 5 columns are still reported although
  // there is no row to hold them.
  grid.resize(0, 5);
  EXPECT_EQ(grid.rowCount(), 0);
  EXPECT_EQ(grid.colCount(), 5);
  grid.resize(4, 0);
  EXPECT_EQ(grid.rowCount(), 4);
  EXPECT_EQ(grid.colCount(), 0);
  EXPECT_FALSE(grid.inRange(0, 0));
}

TEST(Grid, RefusedResizeNamesRowsFirstAndChangesNothing) {
  struct Case {
    int rows;
    int cols;
    std::string message;
  };
  // The pairs (-3, 5) and (5, -3) would expose a message that printed columns first. 70000 x 70000
  // is 4,900,000,000 cells, above INT_MAX although each side fits an int, so the limit applies to
  // the product as well as to the sides.
  const Case cases[] = {
      {-1, 0, "Attempt to resize grid to invalid size (-1, 0)"},
      {0, -1, "Attempt to resize grid to invalid size (0, -1)"},
      {-3, 5, "Attempt to resize grid to invalid size (-3, 5)"},
      {5, -3, "Attempt to resize grid to invalid size (5, -3)"},
      {-2, -7, "Attempt to resize grid to invalid size (-2, -7)"},
      {INT_MIN, 1, "Attempt to resize grid to invalid size (-2147483648, 1)"},
      // more cells than an int can count
      {70000, 70000, "Attempt to resize grid to invalid size (70000, 70000)"},
      {2, INT_MAX, "Attempt to resize grid to invalid size (2, 2147483647)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A new grid for each case, so damage done by one refused resize cannot be blamed on the next.
    CharGrid grid = lettered3x4();
    expectError([&] { grid.resize(c.rows, c.cols); }, c.message);
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.colCount(), 4);
    EXPECT_EQ(rowsOf(grid), LETTERED_ROWS);
  }
}

TEST(Grid, InRangeComparesRowsWithRowCountAndColumnsWithColCount) {
  struct Case {
    int row;
    int col;
    bool inside;
  };
  // The grid is deliberately not square. Column 3 is valid and row 3 is not, so (0, 3) and (3, 0)
  // give different answers, and a check with the two counts swapped fails on both.
  const Case cases[] = {
      {0, 0, true},        {2, 3, true},        {0, 3, true},        {2, 0, true},
      {-1, 0, false},      {0, -1, false},      {3, 0, false},       {0, 4, false},
      {3, 2, false},  // a row past the end, though 3 is a valid column
      {2, 4, false},       {-1, -1, false},     {INT_MIN, 0, false}, {0, INT_MIN, false},
      {INT_MAX, 0, false}, {0, INT_MAX, false},
  };
  const CharGrid grid = lettered3x4();
  for (const Case& c : cases) {
    EXPECT_EQ(grid.inRange(c.row, c.col), c.inside) << "(" << c.row << ", " << c.col << ")";
  }
}

TEST(Grid, EveryCellIsItsOwn) {
  // Each cell written through grid[r][c] is read back unchanged by get(r, c), so no two
  // positions share storage.
  EXPECT_EQ(rowsOf(lettered3x4()), LETTERED_ROWS);
  const CharGrid grid = lettered3x4();
  EXPECT_EQ(grid[1][2], 'g');
  EXPECT_EQ(grid[2][3], 'l');
}

TEST(Grid, OutOfRangeAccessRaisesItsMessage) {
  // If cells lie row by row in one block, (0, 4) has the index of cell (1, 0). Checking only the
  // combined index would let it through, so the column needs its own check.
  const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 4}, {3, 3}, {INT_MIN, 0}};
  CharGrid grid = lettered3x4();
  // The const reference selects the const indexing, which has to raise the same message as the
  // writable one.
  const CharGrid& constGrid = grid;
  for (const auto& cell : outside) {
    const int row = cell.first;
    const int col = cell.second;
    SCOPED_TRACE(testing::Message() << "(" << row << ", " << col << ")");
    expectError([&] { grid.get(row, col); }, "get: Grid indices out of bounds");
    expectError([&] { grid[row][col] = 'x'; }, "Grid index values out of range");
    expectError([&] { static_cast<void>(constGrid[row][col]); }, "Grid index values out of range");
  }
  EXPECT_EQ(rowsOf(grid), LETTERED_ROWS);
}

TEST(Grid, IndexingByARowAloneChecksNothing) {
  CharGrid grid = lettered3x4();
  // Taking a row is allowed for any index; the check waits until a column is applied to it.
  EXPECT_NO_THROW({
    auto row = grid[7];
    static_cast<void>(row);
  });
  // Column 0 is valid, so the error raised below can only come from the row index -1 that the row
  // object carried along.
  auto row = grid[-1];
  expectError([&] { row[0] = 'x'; }, "Grid index values out of range");
}

TEST(Grid, ACopyIsIndependent) {
  CharGrid original = lettered3x4();
  const CharGrid copied(original);
  CharGrid assigned;
  // The target begins at another size, so the assignment has to replace the dimensions as well as
  // the cells.
  assigned.resize(1, 1);
  assigned = original;
  // Both a cell and the size of the original change after copying; sharing either with a copy
  // would show in the checks that follow.
  original[0][0] = 'Z';
  original.resize(1, 2);
  EXPECT_EQ(copied.rowCount(), 3);
  EXPECT_EQ(copied.colCount(), 4);
  EXPECT_EQ(rowsOf(copied), LETTERED_ROWS);
  EXPECT_EQ(assigned.rowCount(), 3);
  EXPECT_EQ(assigned.colCount(), 4);
  EXPECT_EQ(rowsOf(assigned), LETTERED_ROWS);
  // Writing to one copy and reading the other shows that the two copies do not share cells with
  // each other either.
  assigned[2][3] = 'Q';
  EXPECT_EQ(copied.get(2, 3), 'l');
}

TEST(Grid, AssignmentToItselfChangesNothing) {
  CharGrid grid = lettered3x4();
  const CharGrid& same = grid;
  // Both sides are the same object. An assignment that released its cells before copying them
  // would lose the letters here.
  grid = same;
  EXPECT_EQ(grid.rowCount(), 3);
  EXPECT_EQ(grid.colCount(), 4);
  EXPECT_EQ(rowsOf(grid), LETTERED_ROWS);
}

TEST(Vector, KeepsOrderAndRemovesByIndex) {
  kit::Vector<int> numbers;
  EXPECT_TRUE(numbers.isEmpty());
  for (int n : {10, 20, 30, 40})
    numbers.add(n);
  // Drops 20 and moves the later elements down, so 40 goes from index 3 to index 2, where the next
  // removal finds it.
  numbers.remove(1);
  EXPECT_EQ(numbers.size(), 3);
  EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.end()), (std::vector<int>{10, 30, 40}));
  numbers.remove(2);
  numbers.remove(0);
  EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.end()), (std::vector<int>{30}));
  numbers[0] = 31;
  EXPECT_EQ(numbers[0], 31);
}

TEST(Vector, RemoveOutsideRaisesItsMessage) {
  kit::Vector<int> numbers;
  expectError([&] { numbers.remove(0); }, "remove: index out of range");
  numbers.add(1);
  numbers.add(2);
  // With two elements the valid indices are 0 and 1; index 2, equal to the size, is the nearest
  // one refused.
  for (int index : {-1, 2, 3}) {
    SCOPED_TRACE(index);
    expectError([&] { numbers.remove(index); }, "remove: index out of range");
  }
  EXPECT_EQ(numbers.size(), 2);
  expectError([&] { static_cast<void>(numbers[2]); }, "Vector index out of range");
}

TEST(Stack, PopsInReverseOrderOfPushing) {
  kit::Stack<Cell> path;
  path.push({0, 1});
  path.push({2, 3});
  path.push({4, 5});
  EXPECT_EQ(path.size(), 3);
  // Peeking leaves the cell in place, which is why the pop that follows returns the same one.
  EXPECT_EQ(path.peek(), (Cell{4, 5}));
  EXPECT_EQ(path.pop(), (Cell{4, 5}));
  EXPECT_EQ(path.pop(), (Cell{2, 3}));
  // Pushed after two pops, this cell lands directly on {0, 1} and must come off before it.
  path.push({6, 7});
  EXPECT_EQ(path.pop(), (Cell{6, 7}));
  EXPECT_EQ(path.pop(), (Cell{0, 1}));
  EXPECT_TRUE(path.isEmpty());
}

TEST(Stack, PopOrPeekOnEmptyRaisesItsMessage) {
  kit::Stack<Cell> path;
  expectError([&] { path.pop(); }, "pop: Attempting to pop an empty stack");
  expectError([&] { path.peek(); }, "peek: Attempting to peek at an empty stack");
  // A stack that has been emptied must refuse just as one that was never filled.
  path.push({1, 1});
  path.pop();
  expectError([&] { path.pop(); }, "pop: Attempting to pop an empty stack");
}

TEST(Map, IndexingFindsOrCreatesAndContainsKeyNeverAdds) {
  kit::Map<Cell, kit::Set<int>> memo;
  EXPECT_FALSE(memo.containsKey({1, 2}));
  EXPECT_TRUE(memo.isEmpty());
  memo[{1, 2}].add(5);  // created empty, then filled
  EXPECT_TRUE(memo.containsKey({1, 2}));
  EXPECT_FALSE(memo.containsKey({2, 1}));  // row and column are not interchangeable
  EXPECT_EQ(memo.size(), 1);
  memo[{1, 2}].add(6);  // found, not created again
  EXPECT_EQ(memo.size(), 1);
  // Both 5 and 6 are in the one set, so the second indexing returned the stored value rather than
  // a fresh one.
  EXPECT_EQ(memo.at({1, 2}).size(), 2);
  EXPECT_TRUE(memo.at({1, 2}).contains(5));
  // Merely reading a missing key through indexing creates it, which raises the size to 2. The
  // extra parentheses keep the comma inside the braces from splitting the macro's argument.
  EXPECT_TRUE((memo[{2, 1}].isEmpty()));
  EXPECT_EQ(memo.size(), 2);
}

// A map of sets in a pool holds what one on the heap holds, through every look-up in turn: the
// key test, the find-or-create and the read of a key just tested, which a map answers from the
// item it found last (so a look-up of another key in between must not be answered from it).
TEST(Map, MapOfSetsInAPoolAnswersAsOneOnTheHeap) {
  kit::Pool pool;
  kit::Map<Cell, kit::Set<int>> pooled(pool);
  kit::Map<Cell, kit::Set<int>> heap;
  std::map<Cell, std::set<int>> expected;
  // Enough small sets that the pool takes several blocks.
  for (int round = 0; round < 3; round++) {
    for (int r = -40; r < 40; r++) {
      for (int c = 0; c < 30; c++) {
        const Cell cell{r, (c * 7 + round) % 30};
        const Cell other{c, r};
        for (auto* memo : {&pooled, &heap}) {
          SCOPED_TRACE(memo == &pooled ? "pooled" : "heap");
          const bool known = expected.count(cell) != 0;
          ASSERT_EQ(memo->containsKey(cell), known);
          // Another key between the key test and the read.
          EXPECT_EQ(memo->containsKey(other), expected.count(other) != 0);
          if (known) {
            EXPECT_EQ(memo->at(cell).size(), static_cast<int>(expected.at(cell).size()));
            EXPECT_EQ(memo->at(cell).contains(round), expected.at(cell).count(round) != 0);
          }
          // Two values a round, so that the sets outgrow what a set keeps inside itself.
          (*memo)[cell].add(round * 100 + r);
          (*memo)[cell].add(round * 100 + r + 50);
          EXPECT_TRUE(memo->at(cell).contains(round * 100 + r));
        }
        expected[cell].insert(round * 100 + r);
        expected[cell].insert(round * 100 + r + 50);
      }
    }
  }
  EXPECT_EQ(pooled.size(), static_cast<int>(expected.size()));
  EXPECT_EQ(heap.size(), static_cast<int>(expected.size()));
  for (const auto& [cell, values] : expected) {
    for (const int value : values) {
      EXPECT_TRUE(pooled.at(cell).contains(value));
      EXPECT_TRUE(pooled.containsKey(cell));
    }
    EXPECT_EQ(pooled.at(cell).size(), static_cast<int>(values.size()));
  }
  // A copy looks its keys up in itself, not in the map it was copied from.
  ASSERT_TRUE(pooled.containsKey({0, 0}));
  kit::Map<Cell, kit::Set<int>> copy = pooled;
  copy[{0, 0}].add(-1);
  EXPECT_TRUE(copy.at({0, 0}).contains(-1));
  EXPECT_FALSE(pooled.at({0, 0}).contains(-1));
}

TEST(Map, AtAKeyThatIsNotThereRaisesItsMessage) {
  kit::Map<Cell, kit::Set<int>> memo;
  expectError([&] { static_cast<void>(memo.at({0, 0})); }, "at: key not in map");
  memo[{0, 0}].add(1);
  expectError([&] { static_cast<void>(memo.at({0, 1})); }, "at: key not in map");
  EXPECT_EQ(memo.size(), 1);
}

// The map walks its keys in order however they came: enough keys, in a scattered order, that
// they pass through many sorted runs and several merges, with rows and columns of both signs.
// A copy and a map moved from it walk the same, and find every key.
TEST(Map, WalksItsKeysInOrderAfterAnyOrderOfAdding) {
  kit::Pool pool;
  kit::Map<Cell, int> map(pool);
  std::map<Cell, int> expected;
  std::uint32_t scramble = 12345;
  for (int i = 0; i < 40000; i++) {
    scramble = scramble * 1103515245u + 12345u;
    const Cell cell{static_cast<int>(scramble >> 20) - 2048,
                    static_cast<int>(scramble % 4096) - (i % 2 == 0 ? 2048 : INT_MAX / 2)};
    map[cell] = i;
    expected[cell] = i;
  }
  // The largest and smallest positions too, whose ranks differ in every bit.
  for (const Cell cell :
       {Cell{INT_MIN, INT_MIN}, Cell{INT_MAX, INT_MAX}, Cell{-1, 0}, Cell{0, -1}}) {
    map[cell] = -7;
    expected[cell] = -7;
  }
  const auto walk = [](const kit::Map<Cell, int>& walked) {
    std::vector<std::pair<Cell, int>> items;
    walked.forEachInOrder([&](const Cell& cell, int value) { items.emplace_back(cell, value); });
    return items;
  };
  const std::vector<std::pair<Cell, int>> inOrder(expected.begin(), expected.end());
  EXPECT_TRUE(walk(map) == inOrder);
  const kit::Map<Cell, int> copy = map;
  EXPECT_TRUE(walk(copy) == inOrder);
  kit::Map<Cell, int> moved = std::move(map);
  EXPECT_TRUE(walk(moved) == inOrder);
  const std::vector<const kit::Map<Cell, int>*> maps = {&copy, &moved};
  for (const kit::Map<Cell, int>* found : maps) {
    EXPECT_EQ(found->size(), static_cast<int>(expected.size()));
    for (const auto& [cell, value] : expected) {
      ASSERT_TRUE(found->containsKey(cell));
      EXPECT_EQ(found->at(cell), value);
    }
  }
}

TEST(Pool, HandsOutAlignedPiecesThatDoNotOverlap) {
  kit::Pool pool;
  std::vector<std::pair<char*, std::size_t>> pieces;
  for (std::size_t i = 0; i < 2000; i++) {
    const std::size_t bytes = 1 + i % 97, alignment = std::size_t{1} << (i % 4);
    auto* piece = static_cast<char*>(pool.take(bytes, alignment));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % alignment, 0u);
    std::memset(piece, static_cast<int>(i % 251), bytes);
    pieces.emplace_back(piece, bytes);
  }
  // One larger than any block the pool would make on its own.
  auto* large = static_cast<char*>(pool.take(std::size_t{1} << 23, 16));
  std::memset(large, 0x5A, std::size_t{1} << 23);
  for (std::size_t i = 0; i < pieces.size(); i++) {
    for (std::size_t b = 0; b < pieces[i].second; b++)
      ASSERT_EQ(static_cast<unsigned char>(pieces[i].first[b]), i % 251) << i;
  }
}

// Memory a pool gave back is what the next pool hands out, so that a program searching again
// and again does not have fresh memory faulted in each time.
// The memory kept is a thread's own, so the test runs on a thread of its own.
TEST(Pool, ANewPoolReusesTheMemoryOfOneGone) {
  std::thread([] {
    void* first = nullptr;
    {
      kit::Pool pool;
      first = pool.take(100, 8);
    }
    kit::Pool next;
    EXPECT_EQ(next.take(100, 8), first);
  }).join();
}

TEST(Set, AddsEachValueOnce) {
  kit::Set<int> seen;
  EXPECT_TRUE(seen.isEmpty());
  EXPECT_FALSE(seen.contains(3));
  EXPECT_TRUE(seen.isEmpty());
  seen.add(3);
  seen.add(-3);
  // A duplicate is ignored: adding 3, -3 and 3 again leaves two values.
  seen.add(3);
  EXPECT_EQ(seen.size(), 2);
  EXPECT_TRUE(seen.contains(3));
  EXPECT_TRUE(seen.contains(-3));
  EXPECT_FALSE(seen.contains(0));
}

// Sets past the few values kept inside, in a pool and on the heap: every value added, in a
// scrambled order with repeats, is found, and a copy, a moved set and an assigned one hold the
// same, independently of the original.
TEST(Set, HoldsManyValuesAddedInAnyOrder) {
  kit::Pool pool;
  for (const bool pooled : {false, true}) {
    SCOPED_TRACE(pooled ? "pooled" : "heap");
    kit::Set<int> values = pooled ? kit::Set<int>(pool) : kit::Set<int>();
    std::set<int> expected;
    for (int i = 0; i < 300; i++) {
      const int value = (i * 37) % 101 - 50;  // each of -50..50, three times over
      values.add(value);
      expected.insert(value);
      ASSERT_EQ(values.size(), static_cast<int>(expected.size()));
    }
    for (int value = -60; value <= 60; value++)
      EXPECT_EQ(values.contains(value), expected.count(value) != 0) << value;
    kit::Set<int> copy = values;
    copy.add(1000);
    EXPECT_FALSE(values.contains(1000));
    kit::Set<int> assigned;
    assigned = copy;
    kit::Set<int> moved = std::move(copy);
    for (const kit::Set<int>* set : {&assigned, &moved}) {
      EXPECT_EQ(set->size(), 102);
      EXPECT_TRUE(set->contains(1000));
      EXPECT_TRUE(set->contains(-50));
      EXPECT_FALSE(set->contains(51));
    }
  }
}

}  // namespace
