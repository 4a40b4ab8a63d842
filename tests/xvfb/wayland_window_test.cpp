// The built program on a session with only a Wayland display (weston, inside the tests' X
// server): the board appears, a click starts the search, the console story is exact, and a
// window that cannot be shown is reported with its reason. Where weston cannot start the
// tests are skipped, except in CI, where that is a failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "program_run.h"
#include "wayland_session.h"
#include "x_session.h"

namespace {

using namespace xvfb;

// Where the board window's drawing area lies on the compositor's output.
struct Placement {
  int x = 0;
  int y = 0;
  Screenshot area;  // its pixels
};

Screenshot crop(const Screenshot& shot, int left, int top) {
  Screenshot area;
  area.width = WINDOW_SIDE;
  area.height = WINDOW_SIDE;
  area.pixels.reserve(static_cast<std::size_t>(WINDOW_SIDE * WINDOW_SIDE));
  for (int y = top; y < top + WINDOW_SIDE; y++) {
    for (int x = left; x < left + WINDOW_SIDE; x++)
      area.pixels.push_back(shot.at(x, y));
  }
  return area;
}

// Looks for the drawn board anywhere on the output: the compositor places the window itself.
// A few pixels of the first and last cells' outlines pick the candidates; the whole layout
// check decides.
std::optional<Placement> findBoard(const Screenshot& shot, const Puzzle& puzzle) {
  const Layout layout(puzzle);
  const auto first = layout.box(0, 0);
  const auto last = layout.box(puzzle.rows - 1, puzzle.cols - 1);
  for (int top = 0; top + WINDOW_SIDE <= shot.height; top++) {
    for (int left = 0; left + WINDOW_SIDE <= shot.width; left++) {
      if (shot.at(left + first.left, top + first.top) != kGray ||
          shot.at(left + first.left - 1, top + first.top - 1) != kWhite ||
          shot.at(left + last.right - 1, top + last.bottom - 1) != kGray ||
          shot.at(left + last.right, top + last.bottom) != kWhite) {
        continue;
      }
      Screenshot area = crop(shot, left, top);
      if (boardMatchesLayout(area, puzzle))
        return Placement{left, top, std::move(area)};
    }
  }
  return std::nullopt;
}

class WaylandWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    XServer* server = sharedServer(&why);
    ASSERT_NE(server, nullptr) << why;
    try {
      session = std::make_unique<WaylandSession>(*server);
    } catch (const std::exception& error) {
      const char* ci = std::getenv("CI");
      if (ci != nullptr && std::string(ci) == "true")
        FAIL() << "no Wayland session in CI: " << error.what();
      GTEST_SKIP() << "no Wayland session here: " << error.what();
    }
  }

  std::unique_ptr<WaylandSession> session;
};

TEST_F(WaylandWindowTest, BoardAppearsAndAClickRunsTheWholeSearch) {
  const Puzzle puzzle = loadPuzzle("solvable-7x5.txt");
  ProgramRun run("solvable-7x5.txt", session->environment({"QUILLO_PAUSE_SCALE=0"}));
  ASSERT_TRUE(run.waitForStdout(GREETING + PROMPT, kStartup)) << run.describe();

  std::optional<Placement> board;
  std::string lastLook = "no screenshot of the output";
  const auto deadline = Clock::now() + kFindWindow;
  while (!board && Clock::now() < deadline && !run.process().hasEnded()) {
    const auto shot = session->capture();
    if (shot)
      board = findBoard(*shot, puzzle);
    if (!board) {
      std::string why;
      ASSERT_TRUE(session->parkPointer(&why)) << why;
      run.process().waitUntil([] { return false; }, milliseconds(100));
    }
  }
  ASSERT_TRUE(board.has_value()) << "the board never appeared on the Wayland output"
                                 << run.describe();

  // The program waits for the click: nothing moves on until it comes.
  ASSERT_TRUE(run.process().waitUntilIdle(kSettled, kBoardShown)) << run.describe();
  std::string why;
  ASSERT_TRUE(session->click(board->x + WINDOW_SIDE / 2, board->y + WINDOW_SIDE / 2, &why)) << why;
  const auto status = run.process().waitForExit(kQuickRun);
  ASSERT_TRUE(status.has_value()) << "the run did not end" << run.describe();
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
  EXPECT_EQ(run.out(), SOLVED_RUN);
  EXPECT_EQ(run.err(), "");
}

TEST_F(WaylandWindowTest, WindowWithoutASurfaceIsReportedWithItsReason) {
  // Told by the environment to use no framebuffer of SDL's own, the Wayland driver has none
  // at all: the window cannot be shown, and the report must say why.
  ProgramRun run("solvable-7x5.txt",
                 session->environment({"QUILLO_PAUSE_SCALE=0", "SDL_FRAMEBUFFER_ACCELERATION=0"}));
  const auto status = run.process().waitForExit(kStartup);
  ASSERT_TRUE(status.has_value()) << "the run did not end" << run.describe();
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
  EXPECT_EQ(run.err(),
            "Error: Cannot show the graphics window: the video driver \"wayland\" gave the window "
            "no surface to draw on\n");
}

}  // namespace

namespace {

TEST(UnreachableWaylandDisplayTest, IsNamedInTheReport) {
  // Only a Wayland display is named, and nothing listens there.
  xvfb::TempDir runtime;
  xvfb::ProgramRun run("solvable-7x5.txt",
                       xvfb::cleanEnvironment({"WAYLAND_DISPLAY=quillo-nobody-here",
                                               "XDG_RUNTIME_DIR=" + runtime.path()}));
  const auto status = run.process().waitForExit(xvfb::kStartup);
  ASSERT_TRUE(status.has_value()) << "the run did not end" << run.describe();
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
  EXPECT_EQ(run.out(), "");
  EXPECT_EQ(run.err(),
            "Error: Cannot open the graphics window: no display could be reached "
            "(WAYLAND_DISPLAY is \"quillo-nobody-here\")\n");
}

}  // namespace
