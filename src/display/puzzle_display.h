// The board window: lays a character grid out as a board of square cells in the graphics
// window, recolours single cells to show the search as it runs, and plays a solution back.
#pragma once

#include <string>
#include <vector>

#include "common/coord.h"
#include "display/search_explainer.h"
#include "display/show_state.h"
#include "display/show_timeline.h"
#include "display/show_title.h"
#include "display/watch_controls.h"
#include "kit/graphics_window.h"
#include "kit/grid.h"
#include "kit/vector.h"

// Layout, in window units.
inline constexpr double WINDOW_SIZE = 504;  // width and height of the drawing area
inline constexpr double BOARD_MARGIN = 18;  // left and right of the board
inline constexpr double CELL_INSET = 2;     // between a cell's square and its box
inline constexpr double FONT_SCALE = 0.7;   // character height as a fraction of a cell

// The window's name, which every title begins with, where the options name none.
extern const std::string WINDOW_TITLE;

// Feedback colours.
extern const std::string PATH_HEAD_COLOR;       // the cell the search entered last
extern const std::string PATH_COLOR;            // the rest of the search's current walk
extern const std::string DEAD_END_COLOR;        // a cell whose entry has just failed
extern const std::string PLAYBACK_HEAD_COLOR;   // the cell being played back
extern const std::string PLAYBACK_TRAIL_COLOR;  // the letters of the numeral being spelled

// The board window. Besides drawing, it keeps the show's state (show_state.h) as the run goes;
// the title bar (show_title.h) and the keys and step control (watch_controls.h) read it, and
// the controls can take the board back to any step shown since the search began.
class PuzzleDisplay : public kit::GraphicsWindow {
 public:
  // With panelOpen, the window opens with the inspector panel beside the board.
  explicit PuzzleDisplay(const kit::WindowOptions& options = {}, bool panelOpen = false);

  // Starts a phase of the run: the title says so at once, or, for the searching and playing
  // back phases, with their first step. The figures of the search are counted from the start
  // of the searching phase, the playback's steps from the start of the playing back phase.
  void setPhase(RunPhase phase);
  // What the title bar shows now (or will, once the phase's first step comes).
  std::string titleText() const;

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
  // The pause before the playback, on the walk found.
  void pauseOnSolution();
  // Every call of the search and how it ended, for the inspector panel.
  void noteCall(const coord& cell, int index, CallEvent event);

  // The inspector panel beside the board ('i'): the window grows to the right to make room
  // and shrinks back when it closes, the board keeping its pixels. It shows the search's
  // state at the step the board shows.
  void togglePanel();
  bool panelOpen() const { return panelOpen_; }
  // The panel's text painted with no smoothing, in its few colours alone: for a recording,
  // whose frames hold 256 colours, board and panel together.
  void setCrispPanelText(bool crisp);
  // The memo's shading on the board ('m'): each cell's ring shaded by how many dead positions
  // the memo holds for it at the step shown. Off, the board's colours are untouched.
  void toggleMemoShading();
  bool memoShading() const { return memoShading_; }
  // The panel's text for the step the board shows.
  std::string explanationText() const;
  const SearchExplainer& explainer() const { return explainer_; }

  // Pauses the run and takes the board to a step of the show (held to the steps reached), as
  // the page's slider does.
  void goToStep(long step) { controls.goToStep(step); }
  // Where the show stands: its phase, the step the board shows, its figures and its timeline.
  const ShowState& showState() const { return show; }
  // The step the board shows, and the furthest step reached; 0 before the search.
  long shownStep() const { return show.shownStep(); }
  long stepsReached() const { return show.stepsReached(); }
  // What the timeline holds, in bytes, with what the panel needs to show any step of it.
  std::size_t timelineBytes() const {
    return show.timeline.memoryBytes() + explainer_.memoryBytes();
  }

  // For inspection: the search's current walk and the numeral being played back.
  const kit::Vector<coord>& walk() const { return pathCells; }
  const kit::Vector<coord>& numeralTrail() const { return trail; }

 private:
  // The timeline: the forward run's steps, each ending with its pause.
  void openTimeline();
  void noteDrawn(const coord& cell, const std::string& color);
  // The colour's index in palette, added if new; -1 once the palette is full.
  int paletteIndex(const std::string& color);
  void endStep(ShowStep kind, long milliseconds);
  // drawCell's drawing, without noting it on the timeline.
  void paintCell(const coord& cell, const std::string& color);
  // The title, sent if due (see ShowTitle::refresh), and the panel and the shading brought to
  // the step shown.
  void refreshTitle(bool atOnce = false);
  // The explainer's state for the step the board shows, when it has one.
  bool explained() const;
  void refreshPanel();
  void drawPanel();
  void refreshShading();
  // Paints a cell (by its index, row by row) again in the colour it shows.
  void repaintCell(std::size_t index);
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
  // The colour each cell was last drawn in, row by row ("" while unknown).
  std::vector<std::string> cellColors;

  std::vector<std::string> palette;  // the colours the timeline's cells are in, by index

  // The inspector panel and the memo's shading.
  SearchExplainer explainer_;
  bool panelOpen_ = false;
  bool crispPanel_ = false;
  long panelStep_ = -1;  // the step the panel shows; -1 when it must be drawn afresh
  bool memoShading_ = false;
  std::vector<std::uint8_t> shades_;  // dead positions per cell, as the board shades them
  long shadesStep_ = 0;               // the step they are of
  std::string boardFont;

  // Where the show stands, its title, and the controls for watching it.
  ShowState show;
  ShowTitle title;
  WatchControls controls;
};
