// The base of the tests that drive the built program's real window in the tests' X server,
// the Linux program's own window and the Windows program's under Wine alike: the program's
// environment, the click wait reached with the board on the screen, the click that starts the
// run, and the close button's clean exit. What differs between the two is said by the
// derived fixture: where the drawing area lies in the X window, how the console ends a line,
// and how to tell that the program has taken in the pointer's arrival.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "program_run.h"
#include "x_session.h"

namespace xvfb {

class WindowFixture : public testing::Test {
 protected:
  // Where the program's drawing area lies in its X window, in the X window's pixels.
  struct DrawingArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
  };

  void SetUp() override;

  // The X server's environment, with QUILLO_PAUSE_SCALE set unless pauseScale is empty.
  std::vector<std::string> env(const std::string& pauseScale = "") const;

  // A console text as this program writes it: its lines ended as the system ends them.
  virtual std::string console(const std::string& text) const { return text; }

  // The drawing area within an X window of this size, or nothing if it holds none.
  virtual std::optional<DrawingArea> drawingAreaOf(const WindowInfo& info) const {
    return DrawingArea{0, 0, info.width, info.height};
  }

  // Waits until the program has taken in the pointer's arrival in its window, so that a press
  // that follows reaches a program blocked in its wait.
  virtual testing::AssertionResult pointerTakenIn(ProgramRun& run);

  // Finds the visible window titled Quillo, and where its drawing area lies.
  testing::AssertionResult findWindow();

  // The drawing area as the screen shows it now, or nothing if the window cannot be read.
  std::optional<Screenshot> captureArea();

  // Waits for the prompt, the window and the board on the screen: the click wait has begun
  // (the kit shows the board as the wait starts).
  testing::AssertionResult reachClickWait(ProgramRun& run);

  // Brings the pointer to the middle of the drawing area and, once the program has taken
  // that in, clicks there.
  testing::AssertionResult clickInTheMiddle(ProgramRun& run);

  // The click in the middle, and the search started: the prompt's line is ended.
  testing::AssertionResult clickToStart(ProgramRun& run);

  // Expects the run to end by itself within a whole run's bound, with status 0, exactly this
  // on standard output and nothing on standard error.
  void expectRunToEnd(ProgramRun& run, const std::string& out,
                      const std::string& unended = "the run did not end");

  // Sends the close-button request and expects the run to end at once, cleanly.
  void closeAndExpectCleanExit(ProgramRun& run);

  XServer* server = nullptr;
  unsigned long window = 0;
  DrawingArea area;
};

}  // namespace xvfb
