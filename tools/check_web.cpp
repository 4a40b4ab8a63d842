// quillo-check for the page's editor: the same reader and the same counting search, compiled to
// WebAssembly, called by page.js with the puzzle file's bytes as the author types. The page
// keeps one instance and calls it again for every change.
#include <sstream>
#include <string>

#include "kit/error.h"
#include "reader/puzzle_file.h"
#include "search/puzzle_check.h"

namespace {

std::string lastError;

// What quillo_check writes, in this order.
enum Figure { COLS, ROWS, START_ROW, START_COL, SOLVABLE, ENTERED, DEAD_ENDS, SHOW_MS, FIGURES };

}  // namespace

extern "C" {

// Reads the length bytes at text as a puzzle file, searches it, and writes the FIGURES numbers
// to out. Returns 1; or 0 when the bytes do not read as a puzzle, with the reader's message in
// quillo_check_error.
int quillo_check(const char* text, int length, double* out) {
  std::istringstream in(std::string(text, static_cast<std::size_t>(length)));
  kit::Grid<char> grid;
  coord start;
  try {
    readPuzzle(in, grid, start, "the puzzle");
  } catch (const kit::ErrorException& error) {
    lastError = error.message();
    return 0;
  }
  const PuzzleCheck check = checkPuzzle(grid, start);
  out[COLS] = grid.colCount();
  out[ROWS] = grid.rowCount();
  out[START_ROW] = start.row;
  out[START_COL] = start.col;
  out[SOLVABLE] = check.solvable ? 1 : 0;
  out[ENTERED] = static_cast<double>(check.cellsEntered);
  out[DEAD_ENDS] = static_cast<double>(check.deadEnds);
  out[SHOW_MS] = static_cast<double>(check.showMilliseconds);
  return 1;
}

const char* quillo_check_error() {
  return lastError.c_str();
}

int quillo_check_figures() {
  return FIGURES;
}
}
