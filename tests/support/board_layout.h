// The board's layout rules, worked out here on their own, apart from the board window that
// follows them: 468 units of width shared by the columns, the board centred across and down
// the 504-unit square (18 units of margin either side), a cell's box inset by 2 and its inner
// box by 8. At a zoom every position is multiplied by it, and every edge lands on the nearest
// pixel. A box's outline is one unit wide: the zoom's nearest whole number of pixels, at least
// one, inside the box's edges.
#pragma once

#include <algorithm>
#include <cmath>

// The side of the window's square drawing area at zoom 1, in pixels (and in units).
inline constexpr int WINDOW_SIDE = 504;

// The pixel boundary nearest to a position in pixels: floor(v + 0.5).
inline int nearest(double v) {
  return static_cast<int>(std::floor(v + 0.5));
}

struct BoardLayout {
  static constexpr double WINDOW_SIZE = WINDOW_SIDE;  // units across and down the drawing area
  static constexpr double BOARD_WIDTH = 468;          // units the columns share

  double cellSize;  // in units, as are the offsets of the board's top-left corner
  double xOffset;
  double yOffset;
  double zoom;

  BoardLayout(int cols, int rows, double zoom = 1)
      : cellSize(BOARD_WIDTH / cols),
        xOffset((WINDOW_SIZE - cols * cellSize) / 2),
        yOffset((WINDOW_SIZE - rows * cellSize) / 2),
        zoom(zoom) {}

  // A cell's left and top edges, in units.
  double left(int col) const { return col * cellSize + xOffset; }
  double top(int row) const { return row * cellSize + yOffset; }

  // The pixel boundary of a position in units.
  int pixel(double units) const { return nearest(units * zoom); }
  // The drawing area's side in pixels.
  int side() const { return pixel(WINDOW_SIZE); }
  // Pixels across an outline.
  int lineWidth() const { return std::max(1, nearest(zoom)); }

  // Pixel columns [left, right) and rows [top, bottom) of a square inset into a cell.
  struct Span {
    int left, top, right, bottom;
  };
  Span inset(int row, int col, double by) const {
    const double x = left(col) + by;
    const double y = top(row) + by;
    const double side = cellSize - 2 * by;
    return {pixel(x), pixel(y), pixel(x + side), pixel(y + side)};
  }
  Span box(int row, int col) const { return inset(row, col, 2); }
  Span innerBox(int row, int col) const { return inset(row, col, 8); }

  // A cell's centre, in pixels, not rounded.
  double centreX(int col) const { return (left(col) + cellSize / 2) * zoom; }
  double centreY(int row) const { return (top(row) + cellSize / 2) * zoom; }

  // A pixel of a cell's inner box that its character never covers: one in from the box's
  // top-left corner.
  struct Point {
    int x, y;
  };
  Point innerCorner(int row, int col) const {
    const Span inner = innerBox(row, col);
    return {inner.left + 1, inner.top + 1};
  }
};
