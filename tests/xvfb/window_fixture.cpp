// The driving steps shared by the tests of the program's real window.
#include "window_fixture.h"

#include <algorithm>

namespace xvfb {

// Drives one run of the program through its window, with each step returning an assertion result
// so that a test can stop at the first one that fails. SetUp takes the X server shared by the
// whole test process. A test then calls reachClickWait, which runs findWindow to fill in window
// and area; captures, clicks and the close request all rely on those two fields, so it has to come
// first. clickToStart moves on to the search, and the run ends through expectRunToEnd or
// closeAndExpectCleanExit.
void WindowFixture::SetUp() {
  std::string why;
  server = sharedServer(&why);
  ASSERT_NE(server, nullptr) << why;
}

std::vector<std::string> WindowFixture::env(const std::string& pauseScale) const {
  if (pauseScale.empty())
    return server->environment();
  return server->environment({"QUILLO_PAUSE_SCALE=" + pauseScale});
}

testing::AssertionResult WindowFixture::pointerTakenIn(ProgramRun& run) {
  // kSettled is how long every thread must sleep undisturbed, kBoardShown how long to keep trying
  // for that.
  if (!run.process().waitUntilIdle(kSettled, kBoardShown)) {
    return testing::AssertionFailure()
           << "the program never went back to waiting" << run.describe();
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult WindowFixture::findWindow() {
  const auto found = server->findWindowNamed("Quillo", kFindWindow);
  if (!found)
    return testing::AssertionFailure() << "no visible window titled Quillo";
  window = *found;
  const auto info = server->windowInfo(window);
  // Missing window info and a size that drawingAreaOf turns down both end as nothing here; the
  // message below shows "?" for the first and the size for the second.
  const auto drawing = info ? drawingAreaOf(*info) : std::nullopt;
  if (!drawing) {
    return testing::AssertionFailure()
           << "the window's size leaves no drawing area of the board's size: "
           << (info ? std::to_string(info->width) + " x " + std::to_string(info->height) : "?");
  }
  area = *drawing;
  return testing::AssertionSuccess();
}

std::optional<Screenshot> WindowFixture::captureArea() {
  const auto shot = server->capture(window);
  // area was worked out from an earlier size, and Screenshot::at does not check bounds: with left
  // 4 and width 600, the shot must be at least 604 wide.
  if (!shot || area.left + area.width > shot->width || area.top + area.height > shot->height)
    return std::nullopt;
  if (area.left == 0 && area.top == 0 && area.width == shot->width && area.height == shot->height)
    return shot;
  Screenshot drawn;
  drawn.width = area.width;
  drawn.height = area.height;
  // Row by row, as Screenshot::at expects; with left 4 and top 30, pixel (0, 0) of the result is
  // (4, 30) of the window.
  for (int y = 0; y < area.height; y++) {
    for (int x = 0; x < area.width; x++)
      drawn.pixels.push_back(shot->at(area.left + x, area.top + y));
  }
  return drawn;
}

testing::AssertionResult WindowFixture::reachClickWait(ProgramRun& run) {
  if (!run.waitForStdout(console(GREETING) + PROMPT, kStartup))
    return testing::AssertionFailure() << "no prompt" << run.describe();
  if (const auto found = findWindow(); !found)
    return found;
  const auto deadline = Clock::now() + kBoardShown;
  while (Clock::now() < deadline) {
    if (const auto shot = captureArea()) {
      // A single pixel of exactly kGray counts as the board being shown.
      if (std::count(shot->pixels.begin(), shot->pixels.end(), kGray) > 0)
        return testing::AssertionSuccess();
    }
    // The condition never holds, so this paces the captures while still collecting the program's
    // output.
    run.process().waitUntil([] { return false; }, milliseconds(50));
  }
  return testing::AssertionFailure() << "the board never appeared in the window";
}

// The pointer is brought there first and the click sent once the program is asleep again:
// entering the window can also hand it the focus, and a press handled in the same instant as
// the pointer's arrival may be dropped.
testing::AssertionResult WindowFixture::clickInTheMiddle(ProgramRun& run) {
  std::string why;
  // Relative to the X window, hence the offset: left 4 and width 600 give 304.
  const int x = area.left + area.width / 2;
  const int y = area.top + area.height / 2;
  if (!server->moveMouse(window, x, y, &why))
    return testing::AssertionFailure() << "xdotool mousemove failed: " << why;
  if (const auto taken = pointerTakenIn(run); !taken)
    return taken;
  if (!server->click(window, x, y, &why))
    return testing::AssertionFailure() << "xdotool click failed: " << why;
  return testing::AssertionSuccess();
}

testing::AssertionResult WindowFixture::clickToStart(ProgramRun& run) {
  if (const auto clicked = clickInTheMiddle(run); !clicked)
    return clicked;
  // Here the prompt goes through console() as well, because its line has now been ended.
  if (!run.waitForStdoutStart(console(GREETING + PROMPT + "\n"), kStartup))
    return testing::AssertionFailure() << "the click did not start the search" << run.describe();
  return testing::AssertionSuccess();
}

void WindowFixture::expectRunToEnd(ProgramRun& run, const std::string& out,
                                   const std::string& unended) {
  const auto status = run.process().waitForExit(kQuickRun);
  // Fatal, since the lines below dereference status.
  ASSERT_TRUE(status.has_value()) << unended << run.describe();
  // code starts out as 0, so exited is checked too, to tell a normal end from a signal.
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
  EXPECT_EQ(run.out(), out);
  EXPECT_EQ(run.err(), "");
}

void WindowFixture::closeAndExpectCleanExit(ProgramRun& run) {
  ASSERT_TRUE(server->requestClose(window)) << "the window does not accept WM_DELETE_WINDOW";
  const auto status = run.process().waitForExit(kPromptExit);
  ASSERT_TRUE(status.has_value()) << "still running " << kPromptExit.count()
                                  << " s after the close request" << run.describe();
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe() << run.describe();
  EXPECT_EQ(run.err(), "");
}

}  // namespace xvfb
