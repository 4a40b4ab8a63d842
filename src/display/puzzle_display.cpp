// The board window: the board's layout and look, the search's colours on single cells, and
// the solution's playback.
#include "display/puzzle_display.h"

#include <string>

const std::string PATH_HEAD_COLOR = "#2222aa";
const std::string PATH_COLOR = "#ccccff";
const std::string DEAD_END_COLOR = "#ff4444";
const std::string PLAYBACK_HEAD_COLOR = "#44aa44";
const std::string PLAYBACK_TRAIL_COLOR = "#ccffcc";

namespace {

const std::string WHITE = "White";
const std::string GRAY = "Gray";
const std::string BLACK = "Black";

constexpr double SEARCH_STEP_PAUSE = 20;     // milliseconds per feedback call
constexpr double PLAYBACK_STEP_PAUSE = 100;  // milliseconds per cell played back

bool isBlank(char ch) {
  return ch == ' ';
}

}  // namespace

PuzzleDisplay::PuzzleDisplay(const kit::WindowOptions& options)
    : kit::GraphicsWindow(WINDOW_SIZE, WINDOW_SIZE, options) {}

void PuzzleDisplay::drawBoard(const kit::Grid<char>& grid) {
  erase();
  board = grid;
  pathCells.clear();
  trail.clear();

  const int rows = grid.rowCount();
  const int cols = grid.colCount();
  if (cols == 0) {
    // Nothing to lay out: the cell size would be a division by zero.
    cellSize = xOffset = yOffset = 0;
    return;
  }
  // The width alone sets the cell size; the board is centred vertically, and a board taller
  // than it is wide overflows the top and bottom of the window.
  cellSize = (WINDOW_SIZE - 2 * BOARD_MARGIN) / cols;
  xOffset = (WINDOW_SIZE - cols * cellSize) / 2;
  yOffset = (WINDOW_SIZE - rows * cellSize) / 2;
  setFont("Courier-Bold-" + std::to_string(static_cast<int>(FONT_SCALE * cellSize)));

  const double side = cellSize - 2 * CELL_INSET;
  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < cols; c++) {
      const coord cell{r, c};
      drawFilledBox(cellLeft(cell) + CELL_INSET, cellTop(cell) + CELL_INSET, side, side, WHITE,
                    GRAY);
      drawCellChar(cell, grid.get(r, c));
    }
  }
}

void PuzzleDisplay::drawCell(const coord& cell, const std::string& color) {
  const char ch = board[cell.row][cell.col];
  const double left = cellLeft(cell);
  const double top = cellTop(cell);
  // The character reaches past the inner box on all but the largest cells, and text is
  // blended over what lies beneath it: drawn again over its own earlier image it would come
  // out darker. So the cell's whole square first gets back the white it had before the board
  // was drawn, and every later step paints on the same ground as drawBoard's did.
  setColor(WHITE);
  fillRectangle(left, top, cellSize, cellSize);
  const double inner = 4 * CELL_INSET;
  drawFilledBox(left + inner, top + inner, cellSize - 2 * inner, cellSize - 2 * inner, color,
                color);
  const double side = cellSize - 2 * CELL_INSET;
  drawOutlinedBox(left + CELL_INSET, top + CELL_INSET, side, side, GRAY);
  drawCellChar(cell, ch);
}

void PuzzleDisplay::markOnPath(const coord& cell) {
  if (!pathCells.isEmpty())
    drawCell(pathCells[pathCells.size() - 1], PATH_COLOR);
  pathCells.add(cell);
  drawCell(cell, PATH_HEAD_COLOR);
  pause(SEARCH_STEP_PAUSE);
}

void PuzzleDisplay::markDeadEnd(const coord& cell) {
  drawCell(cell, DEAD_END_COLOR);
  pause(SEARCH_STEP_PAUSE);
}

void PuzzleDisplay::unmarkCell(const coord& cell) {
  drawCell(cell, WHITE);
  pathCells.remove(pathCells.size() - 1);
  redrawPath();
  pause(SEARCH_STEP_PAUSE);
}

void PuzzleDisplay::redrawPath() {
  // The whole walk, head included, so that a cell just painted white but used earlier in
  // the walk gets its colour back.
  for (int i = 0; i < pathCells.size(); i++)
    drawCell(pathCells[i], PATH_COLOR);
}

void PuzzleDisplay::showSolutionStep(const coord& cell) {
  const bool blank = isBlank(board[cell.row][cell.col]);
  if (blank) {
    // A blank ends the numeral before it: its letters return to white together.
    for (const coord& letter : trail)
      drawCell(letter, WHITE);
    trail.clear();
  }
  drawCell(cell, PLAYBACK_HEAD_COLOR);
  pause(PLAYBACK_STEP_PAUSE);
  if (blank) {
    drawCell(cell, WHITE);
  } else {
    trail.add(cell);
    drawCell(cell, PLAYBACK_TRAIL_COLOR);
  }
}

void PuzzleDisplay::drawOutlinedBox(double x, double y, double width, double height,
                                    const std::string& color) {
  setColor(color);
  outlineRectangle(x, y, width, height);
}

void PuzzleDisplay::drawFilledBox(double x, double y, double width, double height,
                                  const std::string& fillColor, const std::string& outlineColor) {
  setColor(fillColor);
  fillRectangle(x, y, width, height);
  setColor(outlineColor);
  outlineRectangle(x, y, width, height);
}

void PuzzleDisplay::drawCellChar(const coord& cell, char ch) {
  const double side = cellSize - 2 * CELL_INSET;
  const double cx = cellLeft(cell) + CELL_INSET + side / 2;
  const double cy = cellTop(cell) + CELL_INSET + side / 2;
  const std::string text(1, ch);
  const double x = cx - textWidth(text) / 2;
  // Centres the part of the character above the baseline on cy.
  const double y = cy + fontAscent() / 2;
  // On the smallest cells a character can be wider than its cell. Kept to its own square, it
  // never marks a neighbour, so each square shows its own cell alone and redrawing one cell
  // gives back exactly what the board showed there.
  setClip(cellLeft(cell), cellTop(cell), cellSize, cellSize);
  setColor(BLACK);
  drawText(text, x, y);
  clearClip();
}
