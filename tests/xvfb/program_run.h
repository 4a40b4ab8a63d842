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

#include "support/board_layout.h"
#include "support/console_text.h"
#include "x_session.h"

namespace xvfb {

using std::chrono::seconds;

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

// The board's layout rules (support/board_layout.h) for a fixture puzzle.
struct Layout : BoardLayout {
  explicit Layout(const Puzzle& puzzle, double zoom = 1)
      : BoardLayout(puzzle.cols, puzzle.rows, zoom) {}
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
