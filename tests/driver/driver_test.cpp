// Whole runs of the main routine on the headless platform: the command line, the exact console
// story, the pauses it asks for, and how errors and a closed window end it.
#include "driver/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "kit/entry.h"
#include "kit/headless/headless_platform.h"
#include "search/path_search.h"
#include "support/console_text.h"
#include "support/files.h"
#include "support/headless_run.h"
#include "support/window_events.h"

namespace fs = std::filesystem;

namespace {

const kit::WindowEvent PRESS{kit::WindowEvent::MOUSE_PRESSED, 100, 100};
const kit::WindowEvent RELEASE{kit::WindowEvent::MOUSE_RELEASED, 100, 100};
const kit::WindowEvent CLOSE{kit::WindowEvent::CLOSE_REQUESTED, 0, 0};

// Runs the program in a scratch folder holding the given puzzle text, capturing both streams.
class DriverRun : public ::testing::Test {
 protected:
  void SetUp() override {
    log = &kit::installHeadlessPlatform();
    scratch.emplace("quillo-driver-");
    folder = scratch->path();
  }

  void TearDown() override {
    scratch.reset();
    kit::installPlatform(nullptr);
  }

  // Runs with puzzle as the puzzle file, or with no puzzle file at all.
  void run(const std::optional<std::string>& puzzle,
           std::vector<kit::WindowEvent> script = {PRESS, RELEASE}) {
    if (puzzle)
      std::ofstream(folder / "quillo-puzzle.txt", std::ios::binary) << *puzzle;
    runWith({}, script);
  }

  // Runs with the given arguments. With a terminal, both standard input and output are one,
  // holding a line typed in advance; waitedForEnter tells whether the run read it.
  void runWith(const kit::Arguments& arguments, std::vector<kit::WindowEvent> script,
               bool terminal = false) {
    const HeadlessRun run = runHeadless(arguments, script, terminal);  // a fresh log each time
    log = run.log;
    status = run.status;
    out = run.out;
    err = run.err;
    waitedForEnter = run.waitedForEnter;
  }

  kit::HeadlessLog* log = nullptr;
  std::optional<ScratchFolder> scratch;
  fs::path folder;
  int status = -1;
  std::string out, err;
  bool waitedForEnter = false;
};

const std::string SOLVED = GREETING + PROMPT + "\n" + FOUND + NUMERAL_SEQUENCE + "\n" + WAIT_TITLE;
const std::string USAGE =
    "usage: quillo [--help] [--version] [--record FILE] [--explain] [PUZZLE]\n";
const std::string HELP =
    USAGE +
    "\n"
    "Solves a Quillo puzzle in a window, showing every step of the search, then\n"
    "plays the solution back. PUZZLE is the puzzle file to read; without one,\n"
    "the program reads quillo-puzzle.txt in the working directory.\n"
    "\n"
    "  --help         print this help and exit\n"
    "  --version      print the version and exit\n"
    "  --record FILE  write the show to FILE as an animated GIF, with no window\n"
    "  --explain      open the inspector panel beside the board from the start\n"
    "\n"
    "Keys in the window: Enter starts the search as a click does, Space pauses and\n"
    "resumes, Right or . steps forward, Left or , steps back, Page Up and Page Down\n"
    "go to the previous and next dead end, Home and End to the first and furthest\n"
    "step, + or = doubles the speed, - halves it, 0 resets it, Escape or q ends the\n"
    "run, i opens and closes the inspector panel, m shades the memo's dead\n"
    "positions.\n"
    "\n"
    "QUILLO_PAUSE_SCALE multiplies every pause (0: none). QUILLO_ZOOM sets the\n"
    "window's zoom, 1 to 4 in steps of 0.25; unset, it follows the desktop's scale\n"
    "(on Linux the X resource Xft.dpi, or else GDK_SCALE). See quillo(6).\n";

TEST_F(DriverRun, TheCommandLineChoosesThePuzzleOrIsAnsweredWithoutAWindow) {
  fs::create_directories(folder / "sub");
  fs::copy_file(QUILLO_SOURCE_DIR "/puzzles/small.txt", folder / "quillo-puzzle.txt");
  fs::copy_file(QUILLO_SOURCE_DIR "/puzzles/no-solution.txt", folder / "sub" / "other.txt");
  fs::copy_file(QUILLO_SOURCE_DIR "/puzzles/no-solution.txt", folder / "-dash.txt");
  std::ofstream(folder / "sub" / "broken.txt") << "4 x\n";
  const std::string unsolved = GREETING + PROMPT + "\n" + NO_SOLUTION + WAIT_TITLE;
  struct Case {
    kit::Arguments arguments;
    std::string out, err;
    int status;
    bool window;  // opened, drawn on and closed; the console is then held until Enter
  };
  const Case cases[] = {
      {{}, SOLVED, "", 0, true},
      {{"sub/other.txt"}, unsolved, "", 0, true},
      {{"missing.txt"},
       GREETING + WAIT_TITLE,
       "Error: Cannot open the puzzle file \"missing.txt\": No such file or directory\n",
       0,
       true},
      {{"sub/broken.txt"},
       GREETING + WAIT_TITLE,
       "Error: sub/broken.txt, line 1: expected the row count, found \"x\"\n",
       0,
       true},
      {{"--help"}, HELP, "", 0, false},
      {{"--version"}, "quillo " QUILLO_VERSION "\n", "", 0, false},
      {{"--fast"}, "", "quillo: unknown option \"--fast\"\n" + USAGE, 2, false},
      {{"-x", "sub/other.txt"}, "", "quillo: unknown option \"-x\"\n" + USAGE, 2, false},
      {{"sub/other.txt", "quillo-puzzle.txt"},
       "",
       "quillo: one puzzle file at most, but \"quillo-puzzle.txt\" follows \"sub/other.txt\"\n" +
           USAGE,
       2,
       false},
      // Read from left to right: whatever decides first wins.
      {{"--version", "--fast"}, "quillo " QUILLO_VERSION "\n", "", 0, false},
      {{"a.txt", "b.txt", "--help"},
       "",
       "quillo: one puzzle file at most, but \"b.txt\" follows \"a.txt\"\n" + USAGE,
       2,
       false},
      {{"--help=short"}, "", "quillo: --help takes no value\n" + USAGE, 2, false},
      {{"--record"}, "", "quillo: --record needs a value: --record FILE\n" + USAGE, 2, false},
      {{"--record="}, "", "quillo: --record needs a file name\n" + USAGE, 2, false},
      {{"--record", "a.gif", "--version"}, "quillo " QUILLO_VERSION "\n", "", 0, false},
      // After "--" a name that begins with a dash is a file.
      {{"--", "-dash.txt"}, unsolved, "", 0, true},
      {{"-"},
       GREETING + WAIT_TITLE,
       "Error: Cannot open the puzzle file \"-\": No such file or directory\n",
       0,
       true},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments)
      shown += " [" + argument + "]";
    SCOPED_TRACE("arguments:" + shown);
    runWith(c.arguments, {PRESS, RELEASE}, true);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(log->windowsOpened, c.window ? 1 : 0);
    EXPECT_EQ(log->windowsClosed, c.window ? 1 : 0);
    EXPECT_EQ(waitedForEnter, c.window);
    EXPECT_EQ(log->errorBoxes.size(), c.err.rfind("Error: ", 0) == 0 ? 1u : 0u);
  }
}

// The parser with one more option that takes a value, as the program's table would hold it.
TEST(CommandLine, AnOptionWithAValueTakesItInEitherSpellingAndReportsWhatIsWrongWithIt) {
  auto applyName = [](CommandLine& commandLine,
                      const std::string& value) -> std::optional<std::string> {
    if (value.empty() || value.back() == '/')
      return "--name needs a file name, not \"" + value + "\"";
    commandLine.options.puzzleFile = value;
    return std::nullopt;
  };
  std::vector<CommandLineOption> options = programOptions();
  options.push_back({"--name", "FILE", "read FILE", applyName});
  EXPECT_EQ(usageLine(options),
            "usage: quillo [--help] [--version] [--record FILE] [--explain] [--name FILE] "
            "[PUZZLE]");
  EXPECT_NE(helpText(options).find("\n  --help         print this help and exit\n"
                                   "  --version      print the version and exit\n"
                                   "  --record FILE  write the show to FILE as an animated GIF, "
                                   "with no window\n"
                                   "  --explain      open the inspector panel beside the board "
                                   "from the start\n"
                                   "  --name FILE    read FILE\n"),
            std::string::npos)
      << helpText(options);

  struct Case {
    kit::Arguments arguments;
    CommandLine::Action action;
    std::string puzzleFile, problem;
  };
  const Case cases[] = {
      {{"--name", "a.txt"}, CommandLine::RUN, "a.txt", ""},
      {{"--name=a.txt"}, CommandLine::RUN, "a.txt", ""},
      // the value is taken whatever it looks like
      {{"--name", "--help"}, CommandLine::RUN, "--help", ""},
      {{"--name"}, CommandLine::USAGE_ERROR, "", "--name needs a value: --name FILE"},
      {{"--name="}, CommandLine::USAGE_ERROR, "", "--name needs a file name, not \"\""},
      {{"--name", "dir/"}, CommandLine::USAGE_ERROR, "", "--name needs a file name, not \"dir/\""},
      {{"--name", "a.txt", "--help"}, CommandLine::SHOW_HELP, "", ""},
      {{}, CommandLine::RUN, PUZZLE_FILE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine commandLine = parseCommandLine(c.arguments, options);
    EXPECT_EQ(commandLine.action, c.action);
    EXPECT_EQ(commandLine.problem, c.problem);
    if (c.action == CommandLine::RUN) {
      EXPECT_EQ(commandLine.options.puzzleFile, c.puzzleFile);
    }
  }
}

// The help is read on a terminal of 80 columns.
TEST(CommandLine, EveryLineOfTheHelpFitsInEightyColumns) {
  std::istringstream help(helpText());
  int lines = 0;
  for (std::string line; std::getline(help, line); lines++)
    EXPECT_LE(line.size(), 80u) << line;
  EXPECT_GT(lines, 10);
}

TEST_F(DriverRun, ASolutionIsAnnouncedThenEchoedInWalkingOrder) {
  run(readFile(QUILLO_SOURCE_DIR "/puzzles/small.txt"));
  EXPECT_EQ(out, GREETING + PROMPT + "\n" + FOUND + NUMERAL_SEQUENCE + "\n");
  EXPECT_EQ(err, "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log->windowsOpened, 1);
  EXPECT_EQ(log->windowsClosed, 1);
  // The search's steps, then one second with the searched board, then 100 ms per cell.
  const std::vector<double>& pauses = log->pauses;
  ASSERT_GE(pauses.size(), 1u + 183u);
  const auto playback = pauses.end() - 183;
  EXPECT_EQ(*(playback - 1), 1000);
  EXPECT_EQ(std::vector<double>(playback, pauses.end()), std::vector<double>(183, 100));
  for (auto it = pauses.begin(); it != playback - 1; ++it)
    ASSERT_EQ(*it, 20);
}

TEST_F(DriverRun, NoSolutionIsReportedWithoutPlayback) {
  run(readFile(QUILLO_SOURCE_DIR "/puzzles/no-solution.txt"));
  EXPECT_EQ(out, GREETING + PROMPT + "\n" + NO_SOLUTION);
  EXPECT_EQ(err, "");
  EXPECT_EQ(status, 0);
  for (double pause : log->pauses)
    EXPECT_EQ(pause, 20);
}

TEST_F(DriverRun, AStartCellThatCannotBeginTheTextFailsWithoutDrawing) {
  for (const char* puzzle : {"3 2\n5 0\n I \nIXV\n", "3 2\n1 1\n I \nIXV\n"}) {
    SCOPED_TRACE(puzzle);
    run(puzzle);
    EXPECT_EQ(out, GREETING + PROMPT + "\n" + NO_SOLUTION);
    EXPECT_TRUE(log->pauses.empty());
  }
}

TEST_F(DriverRun, ANegativeSizeEndsTheRunWithTheGridsMessage) {
  run("5 -3\n0 0\n");
  EXPECT_EQ(out, GREETING);
  EXPECT_EQ(err, "Error: Attempt to resize grid to invalid size (-3, 5)\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log->windowsClosed, 1);
  EXPECT_EQ(log->errorBoxes, std::vector<std::string>{
                                 "Error!|Error: Attempt to resize grid to invalid size (-3, 5)"});
}

TEST_F(DriverRun, AMissingFileIsReportedByName) {
  run(std::nullopt, {});
  EXPECT_EQ(out, GREETING);
  EXPECT_NE(err.find("quillo-puzzle.txt"), std::string::npos) << err;
  EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;
  EXPECT_EQ(status, 0);
}

TEST_F(DriverRun, OnlyAClickStartsTheSearch) {
  // A lone release (left over from before), motion and keys do not count as a click.
  run(readFile(QUILLO_SOURCE_DIR "/puzzles/no-solution.txt"),
      {RELEASE, {kit::WindowEvent::OTHER, 5, 5}, CLOSE});
  // The close ends the prompt's line, still open as no click came.
  EXPECT_EQ(out, GREETING + PROMPT + "\n");
  EXPECT_TRUE(log->pauses.empty());
}

TEST_F(DriverRun, ClosingTheWindowEndsTheRunQuietlyOnAFinishedLine) {
  const std::string puzzle = readFile(QUILLO_SOURCE_DIR "/puzzles/small.txt");
  // Scripted events are handed out at the next wait; a TIMED_OUT one ends a pause. A whole
  // run first, to learn how many pauses come before the playback's 183.
  run(puzzle);
  const std::size_t beforePlayback = log->pauses.size() - 183;
  auto closingAtWait = [](std::size_t pausesFirst) {
    std::vector<kit::WindowEvent> script = {PRESS, RELEASE};
    script.insert(script.end(), pausesFirst, kit::WindowEvent{kit::WindowEvent::TIMED_OUT});
    script.push_back(CLOSE);
    return script;
  };
  const std::string found = "\n" + FOUND;
  struct Case {
    const char* when;
    std::vector<kit::WindowEvent> script;
    std::string out;
  };
  const Case cases[] = {
      // the prompt's line is still open: it is ended
      {"at the click wait", {CLOSE}, GREETING + PROMPT + "\n"},
      {"at the search's first pause", closingAtWait(0), GREETING + PROMPT + "\n"},
      {"at the one-second pause", closingAtWait(beforePlayback - 1), GREETING + PROMPT + found},
      // twelve cells shown and echoed, the thirteenth flashing: " I II III IV" is ended
      {"during the echo", closingAtWait(beforePlayback + 12),
       GREETING + PROMPT + found + NUMERAL_SEQUENCE.substr(0, 12) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    run(puzzle, c.script);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, "");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(log->errorBoxes.empty());
    EXPECT_EQ(log->windowsClosed, 1);
  }
}

TEST_F(DriverRun, KeysAtTheClickWaitStartNothing) {
  const std::string puzzle = readFile(QUILLO_SOURCE_DIR "/puzzles/no-solution.txt");
  run(puzzle, {keyPress(kit::Key::SPACE), keyPress(kit::Key::RIGHT), keyPress(kit::Key::PERIOD),
               keyPress(kit::Key::OTHER), CLOSE});
  EXPECT_EQ(out, GREETING + PROMPT + "\n");
  EXPECT_TRUE(log->pauses.empty());
  // Nor do they pause the search that a click then starts; a new speed does hold for it.
  run(puzzle, {keyPress(kit::Key::SPACE), keyPress(kit::Key::RIGHT), PRESS, RELEASE});
  EXPECT_EQ(out, GREETING + PROMPT + "\n" + NO_SOLUTION);
  ASSERT_FALSE(log->pauses.empty());
  EXPECT_EQ(log->pauses, std::vector<double>(log->pauses.size(), 20));
  run(puzzle, {keyPress(kit::Key::PLUS), PRESS, RELEASE});
  EXPECT_EQ(out, GREETING + PROMPT + "\n" + NO_SOLUTION);
  EXPECT_EQ(log->pauses, std::vector<double>(log->pauses.size(), 10));
  EXPECT_EQ(log->titles.at(1), "Quillo - waiting for a click - 2x speed");
}

TEST_F(DriverRun, EnterAtTheClickWaitStartsTheSearchAndLaterDoesNothing) {
  const std::string puzzle = readFile(QUILLO_SOURCE_DIR "/puzzles/no-solution.txt");
  run(puzzle, {keyPress(kit::Key::ENTER)});
  EXPECT_EQ(out, GREETING + PROMPT + "\nNo solution could be found.\n");
  ASSERT_FALSE(log->pauses.empty());
  const std::vector<double> pauses = log->pauses;
  // After other keys it still starts; during the search it neither pauses nor ends it.
  run(puzzle, {keyPress(kit::Key::OTHER), keyPress(kit::Key::SPACE), keyPress(kit::Key::ENTER),
               keyPress(kit::Key::ENTER), kit::WindowEvent{kit::WindowEvent::TIMED_OUT},
               keyPress(kit::Key::ENTER)});
  EXPECT_EQ(out, GREETING + PROMPT + "\nNo solution could be found.\n");
  EXPECT_EQ(log->pauses, pauses);
  EXPECT_EQ(err, "");
  // A click is still a click; Enter after it is just another key.
  run(puzzle, {PRESS, RELEASE, keyPress(kit::Key::ENTER)});
  EXPECT_EQ(out, GREETING + PROMPT + "\nNo solution could be found.\n");
  EXPECT_EQ(log->pauses, pauses);
}

TEST_F(DriverRun, EscapeAndQEndTheRunAsClosingTheWindowDoesInEveryPhase) {
  const std::string puzzle = readFile(QUILLO_SOURCE_DIR "/puzzles/small.txt");
  run(puzzle);
  const std::size_t beforePlayback = log->pauses.size() - 183;
  const std::string found = "\n" + FOUND;
  // The key comes after this many pauses have run out (each ended by a scripted TIMED_OUT).
  auto pressedAfter = [](std::size_t pausesFirst, std::vector<kit::WindowEvent> keys) {
    std::vector<kit::WindowEvent> script = {PRESS, RELEASE};
    script.insert(script.end(), pausesFirst, kit::WindowEvent{kit::WindowEvent::TIMED_OUT});
    script.insert(script.end(), keys.begin(), keys.end());
    return script;
  };
  for (const kit::Key key : {kit::Key::ESCAPE, kit::Key::Q}) {
    struct Case {
      const char* when;
      std::vector<kit::WindowEvent> script;
      std::string out;
    };
    const Case cases[] = {
        {"at the click wait", {keyPress(key)}, GREETING + PROMPT + "\n"},
        {"at the search's first pause", pressedAfter(0, {keyPress(key)}), GREETING + PROMPT + "\n"},
        {"while the search is paused",
         pressedAfter(40, {keyPress(kit::Key::SPACE), keyPress(kit::Key::RIGHT), keyPress(key)}),
         GREETING + PROMPT + "\n"},
        {"at the one-second pause", pressedAfter(beforePlayback - 1, {keyPress(key)}),
         GREETING + PROMPT + found},
        {"during the echo", pressedAfter(beforePlayback + 12, {keyPress(key)}),
         GREETING + PROMPT + found + NUMERAL_SEQUENCE.substr(0, 12) + "\n"},
        {"while the playback is paused",
         pressedAfter(beforePlayback + 12, {keyPress(kit::Key::SPACE), keyPress(key)}),
         GREETING + PROMPT + found + NUMERAL_SEQUENCE.substr(0, 12) + "\n"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(key == kit::Key::Q ? "q " : "Escape ") + c.when);
      run(puzzle, c.script);
      EXPECT_EQ(out, c.out);
      EXPECT_EQ(err, "");
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(log->errorBoxes.empty());
      EXPECT_EQ(log->windowsClosed, 1);
      EXPECT_TRUE(log->script.empty());
    }
  }
}

TEST_F(DriverRun, TheTitleNamesEachPhaseInTurn) {
  // The phase of each title, in the order they came, each once.
  auto phases = [this] {
    std::vector<std::string> named;
    for (const std::string& title : log->titles) {
      EXPECT_EQ(title.rfind("Quillo - ", 0), 0u) << title;
      const std::string rest = title.substr(9);
      const std::string phase = rest.substr(0, rest.find(" - "));
      if (named.empty() || named.back() != phase)
        named.push_back(phase);
    }
    return named;
  };
  run(readFile(QUILLO_SOURCE_DIR "/puzzles/small.txt"));
  EXPECT_EQ(phases(), (std::vector<std::string>{"waiting for a click", "searching", "solved",
                                                "playing back"}));
  EXPECT_EQ(log->titles.at(0), "Quillo - waiting for a click");
  EXPECT_NE(std::find(log->titles.begin(), log->titles.end(),
                      "Quillo - solved - 238 cells entered, 55 dead ends"),
            log->titles.end());
  run(readFile(QUILLO_SOURCE_DIR "/puzzles/no-solution.txt"));
  EXPECT_EQ(phases(),
            (std::vector<std::string>{"waiting for a click", "searching", "no solution"}));
  // A start cell that fails at once is no search to speak of: its phase has no step to
  // name, and the title goes straight to the outcome.
  run("3 2\n5 0\n I \nIXV\n");
  EXPECT_EQ(log->titles, (std::vector<std::string>{"Quillo - waiting for a click",
                                                   "Quillo - no solution - 0 cells entered, 0 "
                                                   "dead ends"}));
}

TEST_F(DriverRun, AnErrorWithThePromptStillOpenIsReportedOnALineOfItsOwn) {
  // With nothing scripted, the headless click wait raises instead of waiting for ever.
  run(readFile(QUILLO_SOURCE_DIR "/puzzles/small.txt"), {});
  EXPECT_EQ(out, GREETING + PROMPT + "\n");
  EXPECT_EQ(err, "Error: headless window: waiting for an event that will never come\n");
  EXPECT_EQ(status, 0);
}

}  // namespace
