// The board window: lays a character grid out as a board of square cells in the graphics
// window, recolours single cells to show the search as it runs, and plays a solution back.
#pragma once

#include <string>

#include "common/coord.h"
#include "kit/graphics_window.h"
#include "kit/grid.h"
#include "kit/vector.h"

// Layout, in window units.
inline constexpr double WINDOW_SIZE = 504;  // width and height of the drawing area
inline constexpr double BOARD_MARGIN = 18;  // left and right of the board
inline constexpr double CELL_INSET = 2;     // between a cell's square and its box
inline constexpr double FONT_SCALE = 0.7;   // character height as a fraction of a cell

// Feedback colours.
extern const std::string PATH_HEAD_COLOR;       // the cell the search entered last
extern const std::string PATH_COLOR;            // the rest of the search's current walk
extern const std::string DEAD_END_COLOR;        // a cell whose entry has just failed
extern const std::string PLAYBACK_HEAD_COLOR;   // the cell being played back
extern const std::string PLAYBACK_TRAIL_COLOR;  // the letters of the numeral being spelled

class PuzzleDisplay : public kit::GraphicsWindow {
 public:
  explicit PuzzleDisplay(const kit::WindowOptions& options = {});

  // Draws the whole board afresh from grid, forgetting every earlier mark.
  void drawBoard(const kit::Grid<char>& grid);
  // Repaints one cell as drawBoard drew it, but with its inner box in color; with "White" the
  // cell looks exactly as drawBoard left it.
  void drawCell(const coord& cell, const std::string& color);

  // Search feedback; each ends with a short pause so the search can be watched.
  void markOnPath(const coord& cell);
  void markDeadEnd(const coord& cell);
  void unmarkCell(const coord& cell);
  // One step of the solution playback.
  void showSolutionStep(const coord& cell);

  // For inspection: the search's current walk and the numeral being played back.
  const kit::Vector<coord>& walk() const { return pathCells; }
  const kit::Vector<coord>& numeralTrail() const { return trail; }

 private:
  void redrawPath();
  void drawOutlinedBox(double x, double y, double width, double height, const std::string& color);
  void drawFilledBox(double x, double y, double width, double height, const std::string& fillColor,
                     const std::string& outlineColor);
  // Draws ch black, centred in the cell's box and kept inside the cell's square.
  void drawCellChar(const coord& cell, char ch);
  double cellLeft(const coord& cell) const { return cell.col * cellSize + xOffset; }
  double cellTop(const coord& cell) const { return cell.row * cellSize + yOffset; }

  kit::Grid<char> board;  // the grid last drawn; cell characters are read from here
  double cellSize = 0;
  double xOffset = 0;
  double yOffset = 0;
  kit::Vector<coord> pathCells;  // the search's current walk, in order
  kit::Vector<coord> trail;      // the letters of the numeral being played back
};
