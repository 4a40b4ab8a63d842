// Grid positions and the four compass directions the walk steps in.
#pragma once

#include <compare>
#include <cstdint>
#include <ostream>

struct coord {
  std::int32_t row = 0;
  std::int32_t col = 0;

  // Ordered by row, then by column, both as signed integers.
  auto operator<=>(const coord&) const = default;
};

// One number in the same order as cells, for containers that sort or look cells up by it: the
// row in the high half and the column in the low, each offset so that signed order is kept.
inline std::uint64_t orderRank(const coord& cell) {
  const auto unsignedHalf = [](std::int32_t half) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(half) ^ 0x80000000u);
  };
  return unsignedHalf(cell.row) << 32 | unsignedHalf(cell.col);
}

inline std::ostream& operator<<(std::ostream& out, const coord& cell) {
  return out << "(" << cell.row << ", " << cell.col << ")";
}

// The fixed underlying type makes every int a valid Direction, so the value one past WEST that
// ends a loop over the directions is well defined.
enum Direction : int { NORTH, EAST, SOUTH, WEST };

// Steps to the next direction. Stepping on from WEST leaves a value past WEST rather than
// wrapping to NORTH, so a loop over the directions ends there.
inline Direction operator++(Direction& dir, int) {
  const Direction old = dir;
  dir = static_cast<Direction>(static_cast<int>(dir) + 1);
  return old;
}
