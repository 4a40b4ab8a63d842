// What the tests of the built program in a real display share: the run's console texts, the
// bounds on every wait, a run of the program in a scratch folder, and the board's layout rules
// with a check of a screenshot against them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "x_session.h"

namespace xvfb {

using std::chrono::seconds;

inline const std::string kGreeting = "Welcome to the Quillo puzzle solver.\n";
inline const std::string kPrompt = "Click the mouse anywhere to begin!";
inline const std::string kFound = "A solution was found.  Watch!\n\n";
inline const std::string kNoSolution = "No solution could be found.\n";
inline const std::string kNumerals =
    " I II III IV V VI VII VIII IX X XI XII XIII XIV XV XVI XVII XVIII XIX XX XXI XXII XXIII "
    "XXIV XXV XXVI XXVII XXVIII XXIX XXX XXXI XXXII XXXIII XXXIV XXXV XXXVI XXXVII XXXVIII "
    "XXXIX XL ";
inline const std::string kSolvedRun = kGreeting + kPrompt + "\n" + kFound + kNumerals + "\n";
// Written to a terminal only, as the final wait begins: the console window's title.
inline const std::string kWaitTitle = "\033]0;Press [Enter] to exit\007";

// Bounds on every wait. They are generous: they only decide when a stuck run counts as hung.
inline constexpr auto kStartup = seconds(15);     // start to the prompt, fonts and window included
inline constexpr auto kFindWindow = seconds(10);  // the prompt to a visible window
inline constexpr auto kBoardShown = seconds(5);   // the window to the board on the screen
inline constexpr auto kQuickRun = seconds(30);    // a whole run with no pauses
inline constexpr auto kPacedPhase = seconds(40);  // reaching a phase at the normal pace
inline constexpr auto kPromptExit = seconds(3);   // a close request or a dismissed box to the exit
inline constexpr auto kProveStill = milliseconds(500);  // input that must not start the search
inline constexpr auto kSettled = milliseconds(50);      // asleep this long: blocked in a wait

inline const Rgb kWhite{255, 255, 255};
inline const Rgb kGray{153, 153, 153};
inline const Rgb kBlack{0, 0, 0};

inline constexpr int kWindowSize = 504;

// Makes line ends, blanks and the title's control characters visible in failure messages.
std::string quoted(const std::string& text);

// A fixture puzzle and the grid it holds, for working out what the window must show.
struct Puzzle {
  std::string path;
  int cols = 0;
  int rows = 0;
  std::vector<std::string> lines;
  char at(int row, int col) const {
    return lines[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
  }
};

// Reads a fixture of tests/xvfb/fixtures.
Puzzle loadPuzzle(const std::string& name);

// The board's layout rules, worked out here on their own: 468 units of width shared by the
// columns, 18 units of margin, the board centred vertically, a cell's box inset by 2 and its
// inner box by 8; at a zoom, every position is multiplied by it; every edge lands on the
// nearest pixel. A box's outline is one unit wide: the zoom's nearest whole number of pixels,
// at least one, inside the box's edges.
struct Layout {
  double cellSize;
  double xOffset;
  double yOffset;
  double zoom;
  explicit Layout(const Puzzle& puzzle, double zoom = 1)
      : cellSize(468.0 / puzzle.cols),
        xOffset(18),
        yOffset((kWindowSize - puzzle.rows * cellSize) / 2),
        zoom(zoom) {}

  // The drawing area's side in pixels.
  int side() const { return static_cast<int>(std::lround(kWindowSize * zoom)); }
  // Pixels across an outline.
  int lineWidth() const { return std::max(1, static_cast<int>(std::lround(zoom))); }
  // Pixel columns [left, right) and rows [top, bottom) of a square inset into a cell.
  struct Span {
    int left, top, right, bottom;
  };
  Span inset(int row, int col, double by) const {
    const double x = col * cellSize + xOffset + by;
    const double y = row * cellSize + yOffset + by;
    const double side = cellSize - 2 * by;
    return {pixel(x), pixel(y), pixel(x + side), pixel(y + side)};
  }
  Span box(int row, int col) const { return inset(row, col, 2); }
  Span innerBox(int row, int col) const { return inset(row, col, 8); }
  // In pixels.
  double centreX(int col) const { return (col * cellSize + xOffset + cellSize / 2) * zoom; }
  double centreY(int row) const { return (row * cellSize + yOffset + cellSize / 2) * zoom; }

 private:
  int pixel(double units) const { return static_cast<int>(std::lround(units * zoom)); }
};

// The command that starts the built program: the program itself, or, for a program built for
// another system, the launcher that runs it here followed by the program.
inline std::vector<std::string> programCommand() {
#ifdef QUILLO_PROGRAM_LAUNCHER
  return {QUILLO_PROGRAM_LAUNCHER, QUILLO_PROGRAM};
#else
  return {QUILLO_PROGRAM};
#endif
}

// One run of the program in a scratch directory holding the fixture as its puzzle file.
// On a terminal, its standard input and output are a pseudo-terminal, as in a console.
class ProgramRun {
 public:
  ProgramRun(const std::string& fixture, const std::vector<std::string>& env,
             bool terminal = false) {
    std::filesystem::copy_file(std::string(QUILLO_XVFB_FIXTURES) + "/" + fixture,
                               dir_.path() + "/quillo-puzzle.txt");
    process_ = std::make_unique<Process>(
        Process::Options{programCommand(), env, dir_.path(), "", -1, terminal});
  }

  Process& process() { return *process_; }
  const std::string& out() const { return process_->out(); }
  const std::string& err() const { return process_->err(); }

  bool waitForStdout(const std::string& text, Clock::duration timeout) {
    return process_->waitUntil([&] { return out() == text; }, timeout);
  }
  bool waitForStdoutStart(const std::string& text, Clock::duration timeout) {
    return process_->waitUntil([&] { return out().size() >= text.size(); }, timeout) &&
           out().compare(0, text.size(), text) == 0;
  }
  std::string describe() const {
    return "\n  stdout: " + quoted(out()) + "\n  stderr: " + quoted(err()) +
           (process_->hasEnded() ? "\n  (the program has ended)" : "");
  }

 private:
  TempDir dir_;
  std::unique_ptr<Process> process_;
};

// Checks a screenshot of the board right after it was drawn (504 x 504 at zoom 1, the
// window's drawing area): every pixel outside the cells' boxes is background, every box has
// its gray outline one unit wide, blank cells are white inside, and each letter sits, in black,
// centred in its own box.
testing::AssertionResult boardMatchesLayout(const Screenshot& shot, const Puzzle& puzzle,
                                            double zoom = 1);

}  // namespace xvfb
