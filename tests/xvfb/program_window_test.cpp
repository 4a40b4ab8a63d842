// The built program in a real X server: what its window shows, how it answers the mouse and
// the close button in every phase of a run, and how it reports errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "x_session.h"

namespace {

using std::chrono::seconds;
using xvfb::Clock;
using xvfb::milliseconds;
using xvfb::Process;
using xvfb::Rgb;
using xvfb::Screenshot;
using xvfb::XServer;

const std::string kGreeting = "Welcome to the Quillo puzzle solver.\n";
const std::string kPrompt = "Click the mouse anywhere to begin!";
const std::string kFound = "A solution was found.  Watch!\n\n";
const std::string kNoSolution = "No solution could be found.\n";
const std::string kNumerals =
    " I II III IV V VI VII VIII IX X XI XII XIII XIV XV XVI XVII XVIII XIX XX XXI XXII XXIII "
    "XXIV XXV XXVI XXVII XXVIII XXIX XXX XXXI XXXII XXXIII XXXIV XXXV XXXVI XXXVII XXXVIII "
    "XXXIX XL ";
const std::string kSolvedRun = kGreeting + kPrompt + "\n" + kFound + kNumerals + "\n";
// Written to a terminal only, as the final wait begins: the console window's title.
const std::string kWaitTitle = "\033]0;Press [Enter] to exit\007";

// Bounds on every wait. They are generous: they only decide when a stuck run counts as hung.
constexpr auto kStartup = seconds(15);           // start to the prompt, fonts and window included
constexpr auto kFindWindow = seconds(10);        // the prompt to a visible window
constexpr auto kBoardShown = seconds(5);         // the window to the board on the screen
constexpr auto kQuickRun = seconds(30);          // a whole run with no pauses
constexpr auto kPacedPhase = seconds(40);        // reaching a phase at the normal pace
constexpr auto kPromptExit = seconds(3);         // a close request or a dismissed box to the exit
constexpr auto kProveStill = milliseconds(500);  // input that must not start the search
constexpr auto kSettled = milliseconds(50);      // asleep this long: blocked in a wait

const Rgb kWhite{255, 255, 255};
const Rgb kGray{153, 153, 153};
const Rgb kBlack{0, 0, 0};

constexpr int kWindowSize = 504;

// Makes line ends, blanks and the title's control characters visible in failure messages.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\r') {
      out += "\\r";
    } else if (ch == '\033') {
      out += "\\033";
    } else if (ch == '\007') {
      out += "\\007";
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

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

Puzzle loadPuzzle(const std::string& name) {
  Puzzle puzzle;
  puzzle.path = std::string(QUILLO_XVFB_FIXTURES) + "/" + name;
  std::ifstream in(puzzle.path);
  std::string line;
  std::getline(in, line);
  std::istringstream(line) >> puzzle.cols >> puzzle.rows;
  std::getline(in, line);  // the start cell
  while (std::getline(in, line))
    puzzle.lines.push_back(line);
  return puzzle;
}

// The board's layout rules, worked out here on their own: 468 units of width shared by the
// columns, 18 units of margin, the board centred vertically, a cell's box inset by 2 and its
// inner box by 8; every edge lands on the nearest pixel.
struct Layout {
  double cellSize;
  double xOffset;
  double yOffset;
  explicit Layout(const Puzzle& puzzle)
      : cellSize(468.0 / puzzle.cols),
        xOffset(18),
        yOffset((kWindowSize - puzzle.rows * cellSize) / 2) {}

  // Pixel columns [left, right) and rows [top, bottom) of a square inset into a cell.
  struct Span {
    int left, top, right, bottom;
  };
  Span inset(int row, int col, double by) const {
    const double x = col * cellSize + xOffset + by;
    const double y = row * cellSize + yOffset + by;
    const double side = cellSize - 2 * by;
    return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
            static_cast<int>(std::lround(x + side)), static_cast<int>(std::lround(y + side))};
  }
  Span box(int row, int col) const { return inset(row, col, 2); }
  Span innerBox(int row, int col) const { return inset(row, col, 8); }
  double centreX(int col) const { return col * cellSize + xOffset + cellSize / 2; }
  double centreY(int row) const { return row * cellSize + yOffset + cellSize / 2; }
};

// One run of the program in a scratch directory holding the fixture as its puzzle file.
// On a terminal, its standard input and output are a pseudo-terminal, as in a console.
class ProgramRun {
 public:
  ProgramRun(const std::string& fixture, const std::vector<std::string>& env,
             bool terminal = false) {
    std::filesystem::copy_file(std::string(QUILLO_XVFB_FIXTURES) + "/" + fixture,
                               dir_.path() + "/quillo-puzzle.txt");
    process_ = std::make_unique<Process>(
        Process::Options{{QUILLO_PROGRAM}, env, dir_.path(), "", -1, terminal});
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
  xvfb::TempDir dir_;
  std::unique_ptr<Process> process_;
};

// The tests that run the program in the X server.
class ProgramWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server = xvfb::sharedServer(&why);
    ASSERT_NE(server, nullptr) << why;
  }

  std::vector<std::string> env(const std::string& pauseScale = "") const {
    if (pauseScale.empty())
      return server->environment();
    return server->environment({"QUILLO_PAUSE_SCALE=" + pauseScale});
  }

  // Waits for the prompt and the window, and for the board to be on the screen; the click
  // wait has then begun (the kit shows the board as the wait starts).
  testing::AssertionResult reachClickWait(ProgramRun& run, unsigned long* window) {
    if (!run.waitForStdout(kGreeting + kPrompt, kStartup)) {
      return testing::AssertionFailure() << "no prompt" << run.describe();
    }
    const auto found = server->findWindow("Quillo", kFindWindow);
    if (!found)
      return testing::AssertionFailure() << "no visible window titled Quillo";
    *window = *found;
    const auto deadline = Clock::now() + kBoardShown;
    while (Clock::now() < deadline) {
      const auto shot = server->capture(*window);
      if (shot) {
        for (const Rgb& pixel : shot->pixels) {
          if (pixel == kGray)
            return testing::AssertionSuccess();
        }
      }
      run.process().waitUntil([] { return false; }, milliseconds(50));
    }
    return testing::AssertionFailure() << "the board never appeared in the window";
  }

  // Clicks in the middle of the window. The pointer is brought there first and the click
  // sent once the program is asleep again, so that the press reaches a program blocked in
  // its wait rather than one still handling the pointer's arrival (entering the window can
  // also hand it the focus, and a press handled in the same instant may be dropped).
  testing::AssertionResult clickToStart(ProgramRun& run, unsigned long window) {
    std::string why;
    const int x = kWindowSize / 2;
    const int y = kWindowSize / 2;
    if (!server->moveMouse(window, x, y, &why)) {
      return testing::AssertionFailure() << "xdotool mousemove failed: " << why;
    }
    if (!run.process().waitUntilIdle(kSettled, kBoardShown)) {
      return testing::AssertionFailure()
             << "the program never went back to waiting" << run.describe();
    }
    if (!server->click(window, x, y, &why)) {
      return testing::AssertionFailure() << "xdotool click failed: " << why;
    }
    if (!run.waitForStdoutStart(kGreeting + kPrompt + "\n", kStartup)) {
      return testing::AssertionFailure() << "the click did not start the search" << run.describe();
    }
    return testing::AssertionSuccess();
  }

  // Sends the close-button request and expects the run to end at once, cleanly.
  void closeAndExpectCleanExit(ProgramRun& run, unsigned long window) {
    ASSERT_TRUE(server->requestClose(window)) << "the window does not accept WM_DELETE_WINDOW";
    const auto status = run.process().waitForExit(kPromptExit);
    ASSERT_TRUE(status.has_value()) << "still running " << kPromptExit.count()
                                    << " s after the close request" << run.describe();
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe() << run.describe();
    EXPECT_EQ(run.err(), "");
  }

  XServer* server = nullptr;
};

// Checks a screenshot of the board right after it was drawn: every pixel outside the cells'
// boxes is background, every box has its one-pixel gray outline, blank cells are white
// inside, and each letter sits, in black, centred in its own box.
testing::AssertionResult boardMatchesLayout(const Screenshot& shot, const Puzzle& puzzle) {
  const Layout layout(puzzle);
  // What each pixel must be: background, outline, or inside the box of cell row * 1000 + col.
  constexpr int kBackground = -1;
  constexpr int kOutline = -2;
  std::vector<int> role(static_cast<std::size_t>(kWindowSize * kWindowSize), kBackground);
  for (int r = 0; r < puzzle.rows; r++) {
    for (int c = 0; c < puzzle.cols; c++) {
      const auto box = layout.box(r, c);
      for (int y = std::max(box.top, 0); y < std::min(box.bottom, kWindowSize); y++) {
        for (int x = std::max(box.left, 0); x < std::min(box.right, kWindowSize); x++) {
          const bool edge =
              x == box.left || x == box.right - 1 || y == box.top || y == box.bottom - 1;
          role[static_cast<std::size_t>(y * kWindowSize + x)] = edge ? kOutline : r * 1000 + c;
        }
      }
    }
  }
  struct Ink {
    int left = kWindowSize, top = kWindowSize, right = -1, bottom = -1;
    bool black = false;
  };
  double lowestBaseline = kWindowSize;
  double highestBaseline = -kWindowSize;
  std::vector<Ink> ink(static_cast<std::size_t>(puzzle.rows * puzzle.cols));
  std::ostringstream wrong;
  int wrongCount = 0;
  auto report = [&](int x, int y, const Rgb& seen, const char* expected) {
    if (wrongCount++ < 8)
      wrong << "\n  (" << x << ", " << y << ") is " << toString(seen) << ", expected " << expected;
  };
  for (int y = 0; y < kWindowSize; y++) {
    for (int x = 0; x < kWindowSize; x++) {
      const Rgb seen = shot.at(x, y);
      const int what = role[static_cast<std::size_t>(y * kWindowSize + x)];
      if (what == kBackground) {
        if (seen != kWhite)
          report(x, y, seen, "white background");
      } else if (what == kOutline) {
        if (seen != kGray)
          report(x, y, seen, "the gray outline of a box");
      } else {
        const int r = what / 1000;
        const int c = what % 1000;
        if (puzzle.at(r, c) == ' ') {
          if (seen != kWhite)
            report(x, y, seen, "white (a blank cell)");
        } else if (seen.r != seen.g || seen.g != seen.b) {
          report(x, y, seen, "white or black ink");
        } else if (seen.r < 128) {
          Ink& cell = ink[static_cast<std::size_t>(r * puzzle.cols + c)];
          cell.left = std::min(cell.left, x);
          cell.right = std::max(cell.right, x);
          cell.top = std::min(cell.top, y);
          cell.bottom = std::max(cell.bottom, y);
          cell.black = cell.black || seen == kBlack;
        }
      }
    }
  }
  for (int r = 0; r < puzzle.rows; r++) {
    for (int c = 0; c < puzzle.cols; c++) {
      if (puzzle.at(r, c) == ' ')
        continue;
      const Ink& cell = ink[static_cast<std::size_t>(r * puzzle.cols + c)];
      const std::string where = "\n  cell (" + std::to_string(r) + ", " + std::to_string(c) +
                                ") '" + puzzle.at(r, c) + "': ";
      if (cell.right < 0 || !cell.black) {
        wrong << where << "no black ink";
        wrongCount++;
        continue;
      }
      // Centred across; and the part above the baseline is centred on the cell's middle, so
      // a capital letter always covers it.
      const double inkCentreX = (cell.left + cell.right + 1) / 2.0;
      if (std::abs(inkCentreX - layout.centreX(c)) > 1.5) {
        wrong << where << "ink centred at x " << inkCentreX << ", cell centre "
              << layout.centreX(c);
        wrongCount++;
      }
      const double middle = layout.centreY(r);
      if (!(cell.top < middle && middle < cell.bottom + 1)) {
        wrong << where << "ink rows " << cell.top << " to " << cell.bottom
              << " miss the cell's middle " << middle;
        wrongCount++;
      }
      // These capitals all stand on the baseline, which lies the same way in every cell.
      lowestBaseline = std::min(lowestBaseline, cell.bottom + 1 - middle);
      highestBaseline = std::max(highestBaseline, cell.bottom + 1 - middle);
    }
  }
  if (highestBaseline - lowestBaseline > 1) {
    wrong << "\n  the baseline lies " << lowestBaseline << " to " << highestBaseline
          << " below the cells' middles";
    wrongCount++;
  }
  if (wrongCount == 0)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrongCount << " faults:" << wrong.str();
}

TEST_F(ProgramWindowTest, BoardIsLaidOutInTheWindowAtTheClickWait) {
  const Puzzle puzzle = loadPuzzle("solvable-7x5.txt");
  ProgramRun run("solvable-7x5.txt", env("0"));
  unsigned long window = 0;
  ASSERT_TRUE(reachClickWait(run, &window));

  const auto info = server->windowInfo(window);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->width, kWindowSize);
  EXPECT_EQ(info->height, kWindowSize);
  const auto shot = server->capture(window);
  ASSERT_TRUE(shot.has_value());
  ASSERT_EQ(shot->width, kWindowSize);
  ASSERT_EQ(shot->height, kWindowSize);
  EXPECT_TRUE(boardMatchesLayout(*shot, puzzle));

  closeAndExpectCleanExit(run, window);
}

TEST_F(ProgramWindowTest, OnlyAClickStartsTheRunWhichThenPrintsTheWholeSolution) {
  ProgramRun run("solvable-7x5.txt", env("0"));
  unsigned long window = 0;
  ASSERT_TRUE(reachClickWait(run, &window));

  // Pointer motion inside the window and key presses (the pointer's window has the focus,
  // as no window manager runs) must leave the program waiting.
  std::string why;
  ASSERT_TRUE(server->moveMouse(window, 40, 30, &why)) << why;
  ASSERT_TRUE(server->moveMouse(window, 300, 420, &why)) << why;
  ASSERT_TRUE(server->typeKeys({"a", "Return", "space", "KP_Enter"}, &why)) << why;
  EXPECT_FALSE(run.process().waitUntil(
      [&] { return run.out() != kGreeting + kPrompt || run.process().hasEnded(); }, kProveStill))
      << "moving the mouse or typing ended the click wait" << run.describe();

  ASSERT_TRUE(clickToStart(run, window));
  const auto status = run.process().waitForExit(kQuickRun);
  ASSERT_TRUE(status.has_value()) << "the run did not end" << run.describe();
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
  EXPECT_EQ(run.out(), kSolvedRun);
  EXPECT_EQ(run.err(), "");
}

TEST_F(ProgramWindowTest, PuzzleWithoutSolutionIsReported) {
  ProgramRun run("no-solution-7x5.txt", env("0"));
  unsigned long window = 0;
  ASSERT_TRUE(reachClickWait(run, &window));
  ASSERT_TRUE(clickToStart(run, window));
  const auto status = run.process().waitForExit(kQuickRun);
  ASSERT_TRUE(status.has_value()) << "the run did not end" << run.describe();
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
  EXPECT_EQ(run.out(), kGreeting + kPrompt + "\n" + kNoSolution);
  EXPECT_EQ(run.err(), "");
}

// The output of a run whose window was closed during the playback: the echo stops part way,
// and its line is ended.
void expectEchoCutShort(const std::string& out) {
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\n') << quoted(out);
  const std::string echoed = out.substr(0, out.size() - 1);
  EXPECT_EQ(echoed, kSolvedRun.substr(0, echoed.size())) << quoted(out);
  EXPECT_GT(echoed.size(), (kGreeting + kPrompt + "\n" + kFound).size()) << quoted(out);
  EXPECT_LT(echoed.size(), kSolvedRun.size() - 1) << "the playback had already finished";
}

// What one screenshot taken during the playback shows; faults are collected as text.
struct PlaybackFrame {
  int heads = 0;
  int trails = 0;
  std::string faults;
};

PlaybackFrame readPlaybackFrame(const Screenshot& shot, const Puzzle& puzzle) {
  const Rgb head = xvfb::rgbFromHex("#44aa44");
  const Rgb trail = xvfb::rgbFromHex("#ccffcc");
  const Layout layout(puzzle);
  PlaybackFrame frame;
  for (int r = 0; r < puzzle.rows; r++) {
    for (int c = 0; c < puzzle.cols; c++) {
      const std::string where = "\n  cell (" + std::to_string(r) + ", " + std::to_string(c) + ")";
      // Opposite corners of the inner box, clear of the character, and the ring around it.
      const auto inner = layout.innerBox(r, c);
      const Rgb seen = shot.at(inner.left + 2, inner.top + 2);
      const Rgb opposite = shot.at(inner.right - 3, inner.bottom - 3);
      if (opposite != seen) {
        frame.faults += where + ": inner box " + toString(seen) + " and " + toString(opposite);
      }
      const auto box = layout.box(r, c);
      if (shot.at(box.left + 3, box.top + 3) != kWhite)
        frame.faults += where + ": ring not white";
      if (seen == head) {
        frame.heads++;
      } else if (seen == trail) {
        frame.trails++;
        if (puzzle.at(r, c) == ' ')
          frame.faults += where + ": a blank in the numeral's trail";
      } else if (seen != kWhite) {
        frame.faults += where + ": inner box " + toString(seen);
      }
    }
  }
  // The screen shows what was presented as a step's pause began: exactly one cell flashing.
  if (frame.heads != 1)
    frame.faults += "\n  " + std::to_string(frame.heads) + " green cells";
  if (frame.trails > 7)
    frame.faults += "\n  more light-green cells than a numeral has letters";
  // The board was redrawn clean before the playback: none of the search's colours remain.
  for (const char* searchColour : {"#2222aa", "#ccccff", "#ff4444"}) {
    const Rgb colour = xvfb::rgbFromHex(searchColour);
    if (std::count(shot.pixels.begin(), shot.pixels.end(), colour) != 0) {
      frame.faults += std::string("\n  the search's colour ") + searchColour + " is on the board";
    }
  }
  return frame;
}

TEST_F(ProgramWindowTest, PlaybackFlashesTheCellGreenAndKeepsTheNumeralLightGreen) {
  const Puzzle puzzle = loadPuzzle("solvable-7x5.txt");
  ProgramRun run("solvable-7x5.txt", env("0.5"));
  unsigned long window = 0;
  ASSERT_TRUE(reachClickWait(run, &window));
  ASSERT_TRUE(clickToStart(run, window));
  const std::string playing = kGreeting + kPrompt + "\n" + kFound;
  ASSERT_TRUE(run.waitForStdoutStart(playing + kNumerals.substr(0, 1), kPacedPhase))
      << run.describe();

  // Look at the board again and again while the first numerals are spelled, until a frame
  // has caught the light-green letters of a numeral behind the flashing cell.
  const std::size_t stopAt = playing.size() + 40;
  int frames = 0;
  bool sawTrail = false;
  while (!sawTrail && run.out().size() < stopAt && !run.process().hasEnded()) {
    const auto shot = server->capture(window);
    ASSERT_TRUE(shot.has_value()) << "the window went away during the playback";
    const PlaybackFrame frame = readPlaybackFrame(*shot, puzzle);
    frames++;
    ASSERT_EQ(frame.faults, "") << "frame " << frames << " after " << quoted(run.out());
    sawTrail = frame.trails > 0;
    run.process().waitUntil([] { return false; }, milliseconds(5));
  }
  EXPECT_TRUE(sawTrail) << "no light-green letters in " << frames << " frames";

  closeAndExpectCleanExit(run, window);
  expectEchoCutShort(run.out());
}

// Closing the window in each phase of a run ends it at once, quietly, with status 0 and the
// last console line ended. On a terminal too it does not wait for Enter.
enum class Phase { ClickWait, Search, OneSecondPause, Playback };

struct CloseCase {
  const char* name;
  Phase phase;
  const char* fixture;
  const char* pauseScale;  // "" for the normal pace
  bool terminal = false;
};

void PrintTo(const CloseCase& test, std::ostream* out) {
  *out << test.name;
}

class CloseWindowTest : public ProgramWindowTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseWindowTest, EndsTheRunPromptlyAndQuietly) {
  const CloseCase& test = GetParam();
  ProgramRun run(test.fixture, env(test.pauseScale), test.terminal);
  unsigned long window = 0;
  ASSERT_TRUE(reachClickWait(run, &window));
  std::string expected = kGreeting + kPrompt;
  if (test.phase != Phase::ClickWait) {
    ASSERT_TRUE(clickToStart(run, window));
    expected += "\n";
  }
  if (test.phase == Phase::OneSecondPause || test.phase == Phase::Playback) {
    expected += kFound;
    ASSERT_TRUE(run.waitForStdoutStart(expected, kPacedPhase)) << run.describe();
  }
  if (test.phase == Phase::Playback) {
    expected += kNumerals.substr(0, 3);
    ASSERT_TRUE(run.waitForStdoutStart(expected, kPacedPhase)) << run.describe();
  }
  if (test.phase == Phase::Playback) {
    // Steps follow each other quickly here: a few more may be echoed before the close.
    ASSERT_EQ(run.out(), kSolvedRun.substr(0, run.out().size()));
  } else {
    ASSERT_EQ(run.out(), expected) << "the run went past the phase before the close";
  }

  closeAndExpectCleanExit(run, window);
  if (test.phase == Phase::Playback) {
    expectEchoCutShort(run.out());
  } else {
    // Only the prompt's line can still be open here, at the click wait.
    if (test.phase == Phase::ClickWait)
      expected += "\n";
    EXPECT_EQ(run.out(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryPhase, CloseWindowTest,
    testing::Values(
        CloseCase{"DuringTheClickWait", Phase::ClickWait, "solvable-7x5.txt", ""},
        // At the normal pace this search takes many seconds before it gives up.
        CloseCase{"DuringTheSearch", Phase::Search, "no-solution-7x5.txt", ""},
        CloseCase{"DuringTheOneSecondPause", Phase::OneSecondPause, "solvable-7x5.txt", ""},
        CloseCase{"DuringThePlayback", Phase::Playback, "solvable-7x5.txt", "0.5"},
        CloseCase{"DuringTheSearchOnATerminal", Phase::Search, "no-solution-7x5.txt", "", true},
        CloseCase{"DuringThePlaybackOnATerminal", Phase::Playback, "solvable-7x5.txt", "0.5",
                  true}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// On a terminal the program holds the console open once the run is over, until Enter. An
// Enter typed while the run goes on is not taken for that answer.
TEST_F(ProgramWindowTest, OnATerminalOnlyAnEnterTypedAfterTheRunEndsTheFinalWait) {
  ProgramRun run("solvable-7x5.txt", env("0.2"), true);
  unsigned long window = 0;
  ASSERT_TRUE(reachClickWait(run, &window));
  ASSERT_TRUE(clickToStart(run, window));
  ASSERT_TRUE(run.process().type("typed during the search\n"));
  const std::string playing = kGreeting + kPrompt + "\n" + kFound;
  ASSERT_TRUE(run.waitForStdoutStart(playing + kNumerals.substr(0, 3), kPacedPhase))
      << run.describe();
  ASSERT_TRUE(run.process().type("\n"));
  ASSERT_TRUE(run.process().type("typed without an Enter"));
  // The echo must still have been under way as the keys went in.
  ASSERT_LT(run.out().size(), kSolvedRun.size()) << run.describe();

  // The whole solution, then the console's title: the final wait has begun.
  ASSERT_TRUE(run.waitForStdout(kSolvedRun + kWaitTitle, kPacedPhase)) << run.describe();
  EXPECT_FALSE(run.process().waitUntil([&] { return run.process().hasEnded(); }, kProveStill))
      << "the program ended on what was typed during the run" << run.describe();

  ASSERT_TRUE(run.process().type("\n"));
  const auto status = run.process().waitForExit(kPromptExit);
  ASSERT_TRUE(status.has_value()) << "still waiting after a fresh Enter" << run.describe();
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
  EXPECT_EQ(run.out(), kSolvedRun + kWaitTitle);
  EXPECT_EQ(run.err(), "");
}

TEST_F(ProgramWindowTest, ErrorIsReportedOnStderrAndInAMessageBox) {
  ProgramRun run("negative-rows.txt", env("0"));
  // Whatever happens below, no box is left open and no program left running.
  struct DismissBoxes {
    XServer* server;
    Process& process;
    ~DismissBoxes() {
      if (process.hasEnded())
        return;
      for (const unsigned long box : server->listWindowsNamed("Error!")) {
        server->sendKeyTo(box, "Return", nullptr);
      }
      process.waitForExit(kPromptExit);
      process.kill();
    }
  } guard{server, run.process()};

  const std::string message = "Error: Attempt to resize grid to invalid size (-3, 5)\n";
  ASSERT_TRUE(run.process().waitUntil([&] { return run.err().size() >= message.size(); }, kStartup))
      << run.describe();
  EXPECT_EQ(run.err(), message);
  EXPECT_EQ(run.out(), kGreeting);

  std::vector<unsigned long> boxes;
  const auto deadline = Clock::now() + kFindWindow;
  while (boxes.empty() && Clock::now() < deadline && !run.process().hasEnded()) {
    boxes = server->listWindowsNamed("Error!");
    if (boxes.empty())
      run.process().waitUntil([] { return false; }, milliseconds(100));
  }
  ASSERT_EQ(boxes.size(), 1u) << "expected one \"Error!\" box" << run.describe();
  // The board window was closed before the report.
  EXPECT_FALSE(server->findWindow("Quillo", Clock::duration::zero()).has_value());
  EXPECT_FALSE(run.process().hasEnded()) << "the box did not wait to be dismissed";

  std::string why;
  ASSERT_TRUE(server->sendKeyTo(boxes.front(), "Return", &why)) << why;
  const auto status = run.process().waitForExit(kPromptExit);
  ASSERT_TRUE(status.has_value()) << "still running after the box was dismissed";
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
  EXPECT_EQ(run.err(), message);
  EXPECT_EQ(run.out(), kGreeting);
  EXPECT_TRUE(server->listWindowsNamed("Error!").empty());
}

TEST(ProgramWithoutDisplayTest, EndsTheRunWithAClearError) {
  // No DISPLAY and no WAYLAND_DISPLAY: there is nowhere to open the window.
  ProgramRun run("solvable-7x5.txt", xvfb::cleanEnvironment({"QUILLO_PAUSE_SCALE=0"}));
  // The window comes first, before the greeting: any console output means a window (of
  // some kind) was opened after all.
  run.process().waitUntil([&] { return run.process().hasEnded() || !run.out().empty(); }, kStartup);
  ASSERT_EQ(run.out(), "") << "the run went on without a display" << run.describe();
  const auto status = run.process().waitForExit(kStartup);
  ASSERT_TRUE(status.has_value()) << "the run did not end" << run.describe();
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
  const std::string& err = run.err();
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.rfind("Error: ", 0), 0u) << quoted(err);
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line expected: " << quoted(err);
  std::string lower = err;
  for (char& ch : lower)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_NE(lower.find("display"), std::string::npos) << "the cause is not named: " << quoted(err);
}

}  // namespace
