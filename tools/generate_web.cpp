// quillo-generate for the page: the same generator, compiled to WebAssembly and run in a
// worker (generate-worker.js), so that the page keeps answering while a long show is planned.
// The same size, show length and seed give the same bytes as quillo-generate.
#include <cstdint>
#include <string>

#include "kit/error.h"
#include "tools/puzzle_generator.h"

namespace {

std::string lastText;
std::string lastError;

}  // namespace

extern "C" {

// Generates a puzzle of cols x rows for seed; with showMs above 0, one whose show lasts about
// that long. Returns the puzzle file's text, valid until the next call; or null when the size
// cannot hold a walk or make a show of that length, with the reason in quillo_generate_error.
const char* quillo_generate(int cols, int rows, std::uint32_t seed, double showMs) {
  try {
    kit::Grid<char> grid;
    coord start;
    if (showMs > 0)
      generateTimedPuzzle(grid, start, cols, rows, seed, static_cast<long>(showMs));
    else
      generatePuzzle(grid, start, cols, rows, seed);
    lastText = formatPuzzleFile(grid, start);
    return lastText.c_str();
  } catch (const kit::ErrorException& error) {
    lastError = error.message();
    return nullptr;
  }
}

const char* quillo_generate_error() {
  return lastError.c_str();
}

// The largest number of columns or of rows the generator takes.
int quillo_generate_most_side() {
  return MAX_BOARD_SIDE;
}
}
