// The board window: lays a character grid out as a board of square cells in the graphics
// window, recolours single cells to show the search as it runs, and plays a solution back.
#pragma once

#include <string>
#include <vector>

#include "common/coord.h"
#include "display/show_timeline.h"
#include "kit/graphics_window.h"
#include "kit/grid.h"
#include "kit/vector.h"
#include "search/counting_display.h"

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

// Where the run stands, as the title bar names it. The driver says when each begins.
enum class RunPhase {
  STARTING,           // the window is open; the board is being read and drawn
  WAITING_FOR_CLICK,  // the board is shown and a click (or Enter) starts the search
  SEARCHING,
  SOLVED,       // the search found a walk; the board shows it until the playback
  NO_SOLUTION,  // the search found none
  PLAYING_BACK,
};

// The fastest and slowest speeds the keys reach, as powers of two of the normal pace.
inline constexpr int MAX_SPEED_EXPONENT = 4;   // 16 times
inline constexpr int MIN_SPEED_EXPONENT = -3;  // 1/8 times

// The board window. Besides drawing, it gives the keys their meaning while the program waits
// (Space pauses and resumes, Right or '.' steps while paused, '+' or '=' and '-' double and
// halve the speed, '0' restores it, Escape or 'q' end the run as closing the window does) and
// keeps the title bar telling where the run stands.
//
// From the start of the search it also keeps the show's timeline: every step shown so far (a
// feedback call, the pause on the walk found, the clean board, a playback step) can be brought
// back. Left or ',' goes one step back, Right or '.' one forward, Page Up and Page Down to the
// previous and next dead end, Home to the first step and End to the furthest one reached; each
// pauses the run. Going on past the furthest step (a step, Page Down there, or Space) carries
// the run on; the steps in between are shown again at their pace, and the program's own work
// (the search, the echo of the playback) goes on only beyond them.
class PuzzleDisplay : public kit::GraphicsWindow {
 public:
  explicit PuzzleDisplay(const kit::WindowOptions& options = {});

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

  // Pauses the run and takes the board to a step of the show (held to the steps reached), as
  // the page's slider does.
  void goToStep(long step);
  // The step the board shows, and the furthest step reached; 0 before the search.
  long shownStep() const { return timeline.isOpen() ? timeline.position() : 0; }
  long stepsReached() const { return timeline.isOpen() ? timeline.reached() : 0; }
  // What the timeline holds, in bytes.
  std::size_t timelineBytes() const { return timeline.memoryBytes(); }

  // For inspection: the search's current walk and the numeral being played back.
  const kit::Vector<coord>& walk() const { return pathCells; }
  const kit::Vector<coord>& numeralTrail() const { return trail; }

 private:
  void handleKey(kit::Key key);
  void changeSpeed(int exponent);
  // The timeline: a step of the forward run ends with its pause; a step back or forward.
  bool showing() const { return timeline.isOpen() && timeline.reached() > 0; }
  void openTimeline();
  void noteDrawn(const coord& cell, const std::string& color);
  // The colour's index in palette, added if new; -1 once the palette is full.
  int paletteIndex(const std::string& color);
  void endStep(ShowStep kind, long milliseconds);
  void catchUp();
  void stepForward();
  void pageDown();
  void moveBoardTo(long step, bool atOnce);
  void sendStepPosition();
  // drawCell's drawing, without noting it on the timeline.
  void paintCell(const coord& cell, const std::string& color);
  // Sends the title if due (atOnce, at the first step of a phase, at every step while paused,
  // or when the last title is a tenth of a second old on the window's clock); a title no
  // different from the one shown is not sent again.
  void refreshTitle(bool atOnce = false);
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

  // The watching controls and the title.
  std::string titleBase;   // the program's name, which every title begins with
  double basePauseScale;   // the pause scale the window was opened with
  int speedExponent_ = 0;  // the speed is 2 to this power
  RunPhase phase_ = RunPhase::STARTING;
  CountingDisplay searchCounts;  // the search's feedback calls since it began
  long playbackSteps = 0;
  bool titleDue = false;  // the phase's first step sends the title whatever its age
  std::string shownTitle;
  kit::Clock::time_point titleSentAt;  // on the window's clock, which the pauses keep

  ShowTimeline timeline;
  std::vector<std::string> palette;  // the colours the timeline's cells are in, by index
  bool timelineUsed = false;  // the board has stood behind the furthest step: the title says where
  bool runToDeadEnd = false;  // Page Down at the furthest step: pause at the next dead end
  long sentPosition = 0;      // as last given to the platform's step control
  long sentReached = 0;
};
