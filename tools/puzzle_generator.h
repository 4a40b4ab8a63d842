// Making puzzles for authors: a walk that spells NUMERAL_SEQUENCE is planted on a board of the
// requested size, one orthogonal step at a time, and every other cell is filled with decoys.
//
// A walk may come back to a cell it has used before (even the one it has just left) as long as
// that cell already holds the character needed, so boards far smaller than the 183 characters
// of the text can hold one. Which boards can hold a walk at all was settled once and for all by
// a complete search over every walk and every choice of characters (find_board_limits.py); the
// generator refuses exactly the boards that cannot, and for all others it always succeeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/coord.h"
#include "kit/grid.h"

// The largest number of columns or of rows that the generator accepts.
inline constexpr int MAX_BOARD_SIDE = 1000;

// The fewest cells along one side of a board whose other side has `side` cells, for a walk
// spelling NUMERAL_SEQUENCE to fit. The relation is symmetric: a board of c columns and r rows
// can hold a walk exactly when c >= minimumOtherSide(r), which holds exactly when
// r >= minimumOtherSide(c). side must be at least 1.
int minimumOtherSide(int side);

// True when a board of cols columns and rows rows (both at least 1) can hold a walk.
bool canHostWalk(int cols, int rows);

// The walk planted on a board of cols x rows for seed: its cells in walking order, one per
// character of NUMERAL_SEQUENCE, and the characters it puts on the board (cells it does not
// use hold the zero character). Raises kit::ErrorException when the board cannot hold a walk
// or a side is outside 1 to MAX_BOARD_SIDE.
struct PlantedWalk {
  std::vector<coord> cells;
  kit::Grid<char> letters;
};
PlantedWalk plantWalk(int cols, int rows, std::uint32_t seed);

// The stored walks that the generator falls back on for the smallest boards, and whose sizes
// define which boards can hold a walk: each on a board of exactly its own size, with at least
// as many columns as rows.
std::vector<PlantedWalk> storedWalks();

// Fills grid (rows x cols) and start with a puzzle whose planted walk starts at start, every
// other cell holding a decoy (a blank, I, V, X or, rarely, L). The same size and seed always
// give the same puzzle, on every platform. Raises as plantWalk does.
void generatePuzzle(kit::Grid<char>& grid, coord& start, int cols, int rows, std::uint32_t seed);

// The puzzle file text for grid and start: "COLS ROWS", "ROW COL", then one line per row.
std::string formatPuzzleFile(const kit::Grid<char>& grid, const coord& start);

// Puzzles whose show lasts a chosen time. The show of a solved puzzle at a pause scale of 1 is
// every feedback pause of the search plus the playback: at least SHORTEST_SHOW_MS, for a search
// that walks straight along the walk, and 60 ms more for each dead end it meets on the way.
inline constexpr long SHORTEST_SHOW_MS = 22960;

// How far a show may miss the time asked for: a tenth of it, or 2 seconds if that is more.
long showTolerance(long targetMs);

// Fills grid and start with a puzzle of cols x rows whose show lasts targetMs within
// showTolerance(targetMs), measured with the program's search. The same size, time and seed
// always give the same puzzle. It tries, in turn, walks of several kinds with false trails
// branching off them (quiet walks, along which the search meets no dead end, give the shortest
// shows), then walks packed into a corner beside a field of crossing false walks that the
// search must search through first (the longest shows); from each it takes as many of the
// decoys as the time needs, and every other cell gets a decoy that the search never enters.
// Raises kit::ErrorException as plantWalk does, and when the board cannot make a show of that
// length, naming the shortest and longest shows it can make.
void generateTimedPuzzle(kit::Grid<char>& grid, coord& start, int cols, int rows,
                         std::uint32_t seed, long targetMs);
