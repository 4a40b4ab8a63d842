// Character grids written as rows of text, and read back as rows, top first.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kit/grid.h"

// A character grid from its rows, top first; all rows have the same length.
inline kit::Grid<char> gridOf(const std::vector<std::string>& rows) {
  kit::Grid<char> grid;
  grid.resize(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()));
  for (int r = 0; r < grid.rowCount(); r++) {
    for (int c = 0; c < grid.colCount(); c++)
      grid[r][c] = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
  }
  return grid;
}

// The rows of a grid of characters as strings, top first.
template <typename CharGrid>
std::vector<std::string> rowsOf(const CharGrid& grid) {
  std::vector<std::string> rows;
  for (int r = 0; r < grid.rowCount(); ++r) {
    std::string row;
    for (int c = 0; c < grid.colCount(); ++c)
      row += grid.get(r, c);
    rows.push_back(row);
  }
  return rows;
}
