// The puzzle generator: which sizes it accepts, the walk it plants, the decoys around it, that a
// seed always gives the same puzzle, and the puzzle file text.
#include "tools/puzzle_generator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "reader/puzzle_file.h"
#include "search/path_search.h"
#include "search/puzzle_check.h"
#include "support/expect_error.h"
#include "support/files.h"
#include "support/grids.h"

namespace {

namespace fs = std::filesystem;

// Whether any labelling of a cols x rows board has a walk spelling the text, by trying every
// walk from every start cell, giving each new cell the character it needs there and
// remembering failed states (index, cell, labelling). Only for tiny boards.
class TinyBoardSearch {
 public:
  TinyBoardSearch(int cols, int rows)
      : cols_(cols), rows_(rows), letters_(static_cast<std::size_t>(cols * rows), '.') {}

  bool anyWalk() {
    for (int cell = 0; cell < cols_ * rows_; cell++) {
      letters_[static_cast<std::size_t>(cell)] = NUMERAL_SEQUENCE[0];
      if (extend(0, cell))
        return true;
      letters_[static_cast<std::size_t>(cell)] = '.';
    }
    return false;
  }

 private:
  bool extend(std::size_t index, int cell) {
    if (index + 1 == NUMERAL_SEQUENCE.length())
      return true;
    const std::string state = std::to_string(index) + "@" + std::to_string(cell) + letters_;
    if (dead_.count(state) != 0)
      return false;
    const char needed = NUMERAL_SEQUENCE[index + 1];
    const int row = cell / cols_, col = cell % cols_;
    const int moves[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    for (const auto& move : moves) {
      const int r = row + move[0], c = col + move[1];
      if (r < 0 || c < 0 || r >= rows_ || c >= cols_)
        continue;
      char& letter = letters_[static_cast<std::size_t>(r * cols_ + c)];
      if (letter == needed) {
        if (extend(index + 1, r * cols_ + c))
          return true;
      } else if (letter == '.') {
        letter = needed;
        if (extend(index + 1, r * cols_ + c))
          return true;
        letter = '.';
      }
    }
    dead_.insert(state);
    return false;
  }

  int cols_, rows_;
  std::string letters_;
  std::unordered_set<std::string> dead_;
};

TEST(BoardLimits, AreSymmetricAndShrinkAsTheOtherSideGrows) {
  for (int side = 1; side <= 200; side++) {
    SCOPED_TRACE("side " + std::to_string(side));
    const int other = minimumOtherSide(side);
    ASSERT_GE(other, 1);
    EXPECT_TRUE(canHostWalk(side, other));
    EXPECT_FALSE(canHostWalk(side, other - 1));
    if (side > 1) {
      EXPECT_LE(other, minimumOtherSide(side - 1));
    }
    for (int rows = 1; rows <= 200; rows++) {
      ASSERT_EQ(canHostWalk(side, rows), canHostWalk(rows, side)) << rows << " rows";
    }
  }
}

TEST(BoardLimits, AgreeWithAnExhaustiveSearchOnTinyBoards) {
  const struct {
    int cols, rows;
  } tiny[] = {{1, 1}, {2, 1}, {3, 1}, {8, 1}, {1, 14}, {2, 2}, {3, 2}, {2, 4}, {3, 3}};
  for (const auto& board : tiny) {
    SCOPED_TRACE(std::to_string(board.cols) + " x " + std::to_string(board.rows));
    EXPECT_EQ(canHostWalk(board.cols, board.rows),
              TinyBoardSearch(board.cols, board.rows).anyWalk());
  }
}

// Right at the limit, on either side of the diagonal and in both orientations, every seed must
// give a puzzle whose walk the search finds.
TEST(Generator, SolvesEveryBoardAtTheEdgeOfWhatIsPossible) {
  for (int side = 1; side <= 12; side++) {
    const int other = minimumOtherSide(side);
    for (std::uint32_t seed = 0; seed < 2; seed++) {
      for (const bool turned : {false, true}) {
        const int cols = turned ? other : side, rows = turned ? side : other;
        SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows) + " seed " +
                     std::to_string(seed));
        kit::Grid<char> grid;
        coord start;
        ASSERT_NO_THROW(generatePuzzle(grid, start, cols, rows, seed));
        EXPECT_EQ(grid.colCount(), cols);
        EXPECT_EQ(grid.rowCount(), rows);
        struct {
          void markOnPath(const coord&) {}
          void markDeadEnd(const coord&) {}
          void unmarkCell(const coord&) {}
        } quiet;
        kit::Stack<coord> path;
        EXPECT_TRUE(solvePuzzle(quiet, grid, NUMERAL_SEQUENCE, start, path));
      }
    }
  }
}

TEST(Generator, RefusesBoardsTooSmallOrOutOfRange) {
  const struct {
    int cols, rows;
    std::string message;
  } cases[] = {
      {1, 1,
       "1 column by 1 row is too small for a walk spelling the numerals; with 1 column a board "
       "needs at least 169 rows"},
      {168, 1,
       "168 columns by 1 row is too small for a walk spelling the numerals; with 168 columns a "
       "board needs at least 2 rows"},
      {2, 27,
       "2 columns by 27 rows is too small for a walk spelling the numerals; with 2 columns a "
       "board needs at least 28 rows"},
      {3, 10,
       "3 columns by 10 rows is too small for a walk spelling the numerals; with 3 columns a "
       "board needs at least 11 rows"},
      {4, 7,
       "4 columns by 7 rows is too small for a walk spelling the numerals; with 4 columns a board "
       "needs at least 8 rows"},
      {5, 5,
       "5 columns by 5 rows is too small for a walk spelling the numerals; with 5 columns a board "
       "needs at least 6 rows"},
      {0, 10, "a board needs from 1 to 1000 columns and rows, not 0 columns by 10 rows"},
      {10, -1, "a board needs from 1 to 1000 columns and rows, not 10 columns by -1 rows"},
      {1001, 10, "a board needs from 1 to 1000 columns and rows, not 1001 columns by 10 rows"},
      {1, 0, "a board needs from 1 to 1000 columns and rows, not 1 column by 0 rows"},
  };
  for (const auto& board : cases) {
    SCOPED_TRACE(std::to_string(board.cols) + " x " + std::to_string(board.rows));
    kit::Grid<char> grid;
    coord start;
    expectError([&] { generatePuzzle(grid, start, board.cols, board.rows, 1); }, board.message);
    expectError([&] { plantWalk(board.cols, board.rows, 1); }, board.message);
  }
}

// The walk has one cell per character of the text, each on the board, each holding its
// character (so a cell used twice is used for the same character), each a step from the one
// before; no other cell holds a character.
void expectSpellsTheText(const PlantedWalk& walk) {
  ASSERT_EQ(walk.cells.size(), NUMERAL_SEQUENCE.length());
  std::set<coord> used;
  for (std::size_t i = 0; i < walk.cells.size(); i++) {
    const coord& cell = walk.cells[i];
    ASSERT_TRUE(walk.letters.inRange(cell.row, cell.col)) << "position " << i;
    ASSERT_EQ(walk.letters.get(cell.row, cell.col), NUMERAL_SEQUENCE[i]) << "position " << i;
    if (i > 0) {
      const coord& before = walk.cells[i - 1];
      EXPECT_EQ(std::abs(cell.row - before.row) + std::abs(cell.col - before.col), 1)
          << "position " << i;
    }
    used.insert(cell);
  }
  for (int r = 0; r < walk.letters.rowCount(); r++) {
    for (int c = 0; c < walk.letters.colCount(); c++) {
      if (used.count({r, c}) == 0) {
        EXPECT_EQ(walk.letters.get(r, c), '\0') << "cell " << coord{r, c};
      }
    }
  }
}

TEST(Generator, PlantsAWalkSpellingTheTextWithOrthogonalSteps) {
  const struct {
    int cols, rows;
  } boards[] = {{29, 29}, {13, 7}, {7, 13}, {200, 1}, {1, 171}, {30, 2}, {3, 30}};
  for (const auto& board : boards) {
    for (std::uint32_t seed = 0; seed < 5; seed++) {
      SCOPED_TRACE(std::to_string(board.cols) + " x " + std::to_string(board.rows) + " seed " +
                   std::to_string(seed));
      const PlantedWalk walk = plantWalk(board.cols, board.rows, seed);
      EXPECT_EQ(walk.letters.colCount(), board.cols);
      EXPECT_EQ(walk.letters.rowCount(), board.rows);
      expectSpellsTheText(walk);
    }
  }
}

// The fallback walks are the proof that the boards at the limit can hold a walk at all.
TEST(StoredWalks, SpellTheTextOnBoardsRightAtTheLimit) {
  const std::vector<PlantedWalk> walks = storedWalks();
  ASSERT_GE(walks.size(), 5u);
  for (const PlantedWalk& walk : walks) {
    const int cols = walk.letters.colCount(), rows = walk.letters.rowCount();
    SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows));
    EXPECT_LE(rows, cols);
    EXPECT_EQ(minimumOtherSide(rows), cols);
    EXPECT_FALSE(canHostWalk(cols - 1, rows));
    expectSpellsTheText(walk);
  }
}

TEST(Generator, FillsEveryOtherCellWithDecoysAndStartsTheWalkAtTheStart) {
  const PlantedWalk walk = plantWalk(17, 11, 42);
  kit::Grid<char> grid;
  coord start;
  generatePuzzle(grid, start, 17, 11, 42);
  EXPECT_EQ(start, walk.cells.front());
  std::set<char> decoys;
  for (int r = 0; r < 11; r++) {
    for (int c = 0; c < 17; c++) {
      const char planted = walk.letters.get(r, c);
      if (planted != '\0') {
        EXPECT_EQ(grid.get(r, c), planted);
      } else {
        decoys.insert(grid.get(r, c));
      }
    }
  }
  EXPECT_EQ(decoys, (std::set<char>{' ', 'I', 'V', 'X', 'L'}));
}

TEST(Generator, GivesTheSamePuzzleForTheSameSeedAndOthersForOtherSeeds) {
  const struct { int cols, rows; } boards[] = {{29, 29}, {11, 6}, {4, 12}, {40, 2}};
  for (const auto& board : boards) {
    SCOPED_TRACE(std::to_string(board.cols) + " x " + std::to_string(board.rows));
    std::set<std::string> texts;
    for (std::uint32_t seed = 0; seed < 6; seed++) {
      kit::Grid<char> first, second;
      coord firstStart, secondStart;
      generatePuzzle(first, firstStart, board.cols, board.rows, seed);
      generatePuzzle(second, secondStart, board.cols, board.rows, seed);
      EXPECT_EQ(rowsOf(first), rowsOf(second));
      EXPECT_EQ(firstStart, secondStart);
      texts.insert(formatPuzzleFile(first, firstStart));
    }
    EXPECT_EQ(texts.size(), 6u);
  }
}

// The shortest show that any puzzle can have comes from a quiet walk, along which the search
// meets no dead end at all; boards of several shapes, within the window and beyond.
TEST(TimedGenerator, ComesDownToTheShortestShowWithNoDeadEnd) {
  const struct {
    int cols, rows;
    std::uint32_t seed;
  } boards[] = {{10, 10, 1}, {16, 16, 2}, {29, 29, 1}, {30, 20, 3}, {12, 30, 5}, {100, 100, 4}};
  for (const auto& board : boards) {
    SCOPED_TRACE(std::to_string(board.cols) + " x " + std::to_string(board.rows));
    kit::Grid<char> grid;
    coord start;
    generateTimedPuzzle(grid, start, board.cols, board.rows, board.seed, SHORTEST_SHOW_MS);
    const PuzzleCheck check = checkPuzzle(grid, start);
    EXPECT_TRUE(check.solvable);
    EXPECT_EQ(check.deadEnds, 0);
    EXPECT_EQ(check.showMilliseconds, SHORTEST_SHOW_MS);
  }
}

// A seed must mean the same puzzle on every platform and with every standard library, so the
// text for one seed is pinned here. If the generator is changed on purpose, this text changes
// with it (and published seeds then give other puzzles).
TEST(Generator, GivesThisPuzzleForTwelveColumnsByEightRowsAndSeedSeven) {
  kit::Grid<char> grid;
  coord start;
  generatePuzzle(grid, start, 12, 8, 7);
  EXPECT_EQ(formatPuzzleFile(grid, start),
            "12 8\n"
            "7 3\n"
            "X XXI VIIXXI\n"
            "IIXXIII V VI\n"
            " I  I  I IIX\n"
            "XXIV XLIVI X\n"
            "LXXXXI  XIVX\n"
            "XI IV IIX XX\n"
            " IVIXXVI XVI\n"
            "IIX  IIX II \n");
}

TEST(PuzzleFileText, HasTheSizesTheStartAndOneLinePerRow) {
  kit::Grid<char> grid;
  grid.resize(2, 3);
  const std::string rows[] = {" IV", "X L"};
  for (int r = 0; r < 2; r++) {
    for (int c = 0; c < 3; c++)
      grid[r][c] = rows[r][static_cast<std::size_t>(c)];
  }
  EXPECT_EQ(formatPuzzleFile(grid, coord{1, 2}), "3 2\n1 2\n IV\nX L\n");
}

TEST(PuzzleFileText, ReadsBackAsTheSamePuzzle) {
  const ScratchFolder folder("quillo-generator-roundtrip-", ScratchFolder::APART);
  const fs::path file = folder.path() / "puzzle.txt";
  const struct {
    int cols, rows;
    std::uint32_t seed;
  } boards[] = {{12, 7, 3}, {5, 29, 4}, {170, 1, 5}};
  for (const auto& board : boards) {
    SCOPED_TRACE(std::to_string(board.cols) + " x " + std::to_string(board.rows));
    kit::Grid<char> grid;
    coord start;
    generatePuzzle(grid, start, board.cols, board.rows, board.seed);
    {
      std::ofstream out(file, std::ios::binary);
      out << formatPuzzleFile(grid, start);
    }
    kit::Grid<char> read;
    coord readStart{-1, -1};
    readPuzzleFile(read, readStart, file.string());
    EXPECT_EQ(rowsOf(read), rowsOf(grid));
    EXPECT_EQ(readStart, start);
  }
}

}  // namespace
