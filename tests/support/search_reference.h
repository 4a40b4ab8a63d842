// A reference for search tests: the first walk in north, east, south, west order, worked out
// with no search at all, and the walk a path stack holds.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/coord.h"
#include "kit/grid.h"
#include "kit/stack.h"

// Whether a walk spelling text from position index can start at each cell, worked out from
// the end of the text backwards with no search at all: alive[index][row][col].
using Alive = std::vector<std::vector<std::vector<bool>>>;
inline Alive aliveTable(const kit::Grid<char>& grid, const std::string& text) {
  const auto rows = static_cast<std::size_t>(grid.rowCount());
  const auto cols = static_cast<std::size_t>(grid.colCount());
  Alive alive(text.size() + 1, std::vector<std::vector<bool>>(rows, std::vector<bool>(cols)));
  auto at = [&](std::size_t index, int row, int col) {
    if (index == text.size())
      return true;
    return grid.inRange(row, col) &&
           alive[index][static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
  };
  for (std::size_t index = text.size(); index-- > 0;) {
    for (int r = 0; r < grid.rowCount(); r++) {
      for (int c = 0; c < grid.colCount(); c++) {
        alive[index][static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
            grid.get(r, c) == text[index] && (at(index + 1, r - 1, c) || at(index + 1, r, c + 1) ||
                                              at(index + 1, r + 1, c) || at(index + 1, r, c - 1));
      }
    }
  }
  return alive;
}

// The walk that always takes the first direction (north, east, south, west) from which the
// rest of the text can still be spelled; empty when none starts at start.
inline std::vector<coord> firstWalk(const kit::Grid<char>& grid, const std::string& text,
                                    coord start) {
  const Alive alive = aliveTable(grid, text);
  auto ok = [&](std::size_t index, const coord& cell) {
    return grid.inRange(cell.row, cell.col) &&
           alive[index][static_cast<std::size_t>(cell.row)][static_cast<std::size_t>(cell.col)];
  };
  std::vector<coord> walk;
  if (text.empty() || !ok(0, start))
    return walk;
  walk.push_back(start);
  const coord steps[] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
  for (std::size_t index = 1; index < text.size(); index++) {
    for (const coord& step : steps) {
      const coord next{walk.back().row + step.row, walk.back().col + step.col};
      if (ok(index, next)) {
        walk.push_back(next);
        break;
      }
    }
  }
  return walk;
}

// The cells of path from top to bottom, emptying it: the walk in walking order.
inline std::vector<coord> popAll(kit::Stack<coord>& path) {
  std::vector<coord> cells;
  while (!path.isEmpty())
    cells.push_back(path.pop());
  return cells;
}
