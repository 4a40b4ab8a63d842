// Feeds arbitrary bytes to the puzzle reader. Every input must either read or raise
// kit::ErrorException; anything else escaping is a fault, and so is a read whose grid does
// not hold exactly what the bytes say. The expected puzzle is worked out here independently,
// with the C library's number parsing, and only for inputs the reader accepted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "kit/error.h"
#include "reader/puzzle_file.h"

namespace {

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "reader fault: %s\n", what);
  std::abort();
}

// The next decimal integer at or after at, skipping white space as the format allows; at is
// moved past it. Only used on accepted inputs, where the number is known to be there.
long long nextNumber(const std::string& text, std::size_t& at) {
  const char* const from = text.c_str() + at;
  char* end = nullptr;
  const long long value = std::strtoll(from, &end, 10);
  if (end == from)
    fault("an accepted input lacks a header number");
  at += static_cast<std::size_t>(end - from);
  return value;
}

// Moves at past the next line feed, or to the end.
void skipLine(const std::string& text, std::size_t& at) {
  const std::size_t lineFeed = text.find('\n', at);
  at = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
}

void checkAgainstInput(const std::string& text, const kit::Grid<char>& grid, const coord& start) {
  // A UTF-8 byte-order mark at the very start is no part of the puzzle.
  std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  const long long cols = nextNumber(text, at);
  const long long rows = nextNumber(text, at);
  skipLine(text, at);
  const long long startRow = nextNumber(text, at);
  const long long startCol = nextNumber(text, at);
  skipLine(text, at);

  if (grid.rowCount() < 0 || grid.colCount() < 0)
    fault("negative counts");
  if (grid.rowCount() != rows || grid.colCount() != cols)
    fault("the counts differ from the header");
  if (start.row != startRow || start.col != startCol)
    fault("the start cell differs from the header");
  if (cols == 0)
    return;
  for (int r = 0; r < grid.rowCount(); ++r) {
    if (at >= text.size())
      fault("more rows than row lines");
    for (int c = 0; c < grid.colCount(); ++c) {
      const std::size_t byte = at + static_cast<std::size_t>(c);
      if (byte >= text.size() || text[byte] == '\n')
        fault("a row line too short for its row");
      if (grid.get(r, c) != text[byte])
        fault("a cell differs from its byte in the row line");
    }
    skipLine(text, at);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A std::string keeps a terminating zero after the bytes, which strtoll needs. Zero bytes
  // inside the input do not disturb it: none can stand in or before a number the reader took.
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  kit::Grid<char> grid;
  coord start;
  try {
    readPuzzle(in, grid, start, "fuzz input");
  } catch (const kit::ErrorException& error) {
    if (error.message().empty())
      fault("an error without a message");
    return 0;
  }
  // Any other exception escapes from here, which libFuzzer reports as a crash.
  checkAgainstInput(text, grid, start);
  return 0;
}
