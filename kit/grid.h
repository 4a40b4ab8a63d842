// A rectangular grid of values, stored row by row in one block, with checked access.
#pragma once

#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "kit/error.h"

namespace kit {

template <typename T>
class Grid {
 public:
  Grid() = default;
  Grid(const Grid&) = default;
  Grid& operator=(const Grid&) = default;  // a deep copy; self-assignment leaves it as it is
  Grid(Grid&&) = default;
  Grid& operator=(Grid&&) = default;

  int rowCount() const { return rows_; }
  int colCount() const { return cols_; }

  // Replaces the contents with rows x cols default values (the zero character for char).
  // A negative size, or one with more cells than an int can count, changes nothing.
  void resize(int rows, int cols) {
    const auto cells = static_cast<std::int64_t>(rows) * cols;
    if (rows < 0 || cols < 0 || cells > std::numeric_limits<int>::max()) {
      raiseError("Attempt to resize grid to invalid size (" + std::to_string(rows) + ", " +
                 std::to_string(cols) + ")");
    }
    std::vector<T> fresh;
    try {
      fresh.assign(static_cast<std::size_t>(cells), T{});
    } catch (const std::bad_alloc&) {
      raiseError("Not enough memory for a grid of " + std::to_string(rows) + " rows and " +
                 std::to_string(cols) + " columns");
    }
    cells_ = std::move(fresh);
    rows_ = rows;
    cols_ = cols;
  }

  bool inRange(int row, int col) const {
    return row >= 0 && col >= 0 && row < rows_ && col < cols_;
  }

  T get(int row, int col) const {
    if (!inRange(row, col))
      raiseError("get: Grid indices out of bounds");
    return cells_[index(row, col)];
  }

  // grid[row][col]: the row alone is not checked; the pair is, once the column is given.
  template <typename GridRef, typename Cell>
  class Row {
   public:
    Row(GridRef grid, int row) : grid_(grid), row_(row) {}
    Cell& operator[](int col) const {
      if (!grid_.inRange(row_, col))
        raiseError("Grid index values out of range");
      return grid_.cells_[grid_.index(row_, col)];
    }

   private:
    GridRef grid_;
    int row_;
  };

  Row<Grid&, T> operator[](int row) { return {*this, row}; }
  Row<const Grid&, const T> operator[](int row) const { return {*this, row}; }

  bool operator==(const Grid&) const = default;

 private:
  std::size_t index(int row, int col) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
           static_cast<std::size_t>(col);
  }

  std::vector<T> cells_;
  int rows_ = 0;
  int cols_ = 0;
};

}  // namespace kit
