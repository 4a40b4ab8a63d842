// Whole runs of the main routine on the headless platform: the exact console story, the
// pauses it asks for, and how errors and a closed window end it.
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

#include "kit/entry.h"
#include "kit/headless_platform.h"
#include "search/path_search.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const kit::WindowEvent PRESS{kit::WindowEvent::MOUSE_PRESSED, 100, 100};
const kit::WindowEvent RELEASE{kit::WindowEvent::MOUSE_RELEASED, 100, 100};
const kit::WindowEvent CLOSE{kit::WindowEvent::CLOSE_REQUESTED, 0, 0};

const std::string GREETING = "Welcome to the Quillo puzzle solver.\n";
const std::string PROMPT = "Click the mouse anywhere to begin!";

// Runs the program in a scratch folder holding the given puzzle text, capturing both streams.
class DriverRun : public ::testing::Test {
 protected:
  void SetUp() override {
    log = &kit::installHeadlessPlatform();
    folder = fs::temp_directory_path() /
             ("quillo-driver-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    previous = fs::current_path();
    fs::current_path(folder);
  }

  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(folder);
    kit::installPlatform(nullptr);
  }

  // Runs with puzzle as the puzzle file, or with no puzzle file at all.
  void run(const std::optional<std::string>& puzzle,
           std::vector<kit::WindowEvent> script = {PRESS, RELEASE}) {
    if (puzzle)
      std::ofstream(folder / "quillo-puzzle.txt", std::ios::binary) << *puzzle;
    log = &kit::installHeadlessPlatform();  // a fresh log for every run
    log->script.assign(script.begin(), script.end());
    std::ostringstream capturedOut, capturedErr;
    std::istringstream in;
    auto* oldOut = std::cout.rdbuf(capturedOut.rdbuf());
    auto* oldErr = std::cerr.rdbuf(capturedErr.rdbuf());
    status = kit::runProgram(programMain, {in, std::cout, std::cerr, false, false});
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    out = capturedOut.str();
    err = capturedErr.str();
  }

  kit::HeadlessLog* log = nullptr;
  fs::path folder, previous;
  int status = -1;
  std::string out, err;
};

TEST_F(DriverRun, ASolutionIsAnnouncedThenEchoedInWalkingOrder) {
  run(readFile(QUILLO_SOURCE_DIR "/puzzles/small.txt"));
  EXPECT_EQ(out,
            GREETING + PROMPT + "\nA solution was found.  Watch!\n\n" + NUMERAL_SEQUENCE + "\n");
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
  EXPECT_EQ(out, GREETING + PROMPT + "\nNo solution could be found.\n");
  EXPECT_EQ(err, "");
  EXPECT_EQ(status, 0);
  for (double pause : log->pauses)
    EXPECT_EQ(pause, 20);
}

TEST_F(DriverRun, AStartCellThatCannotBeginTheTextFailsWithoutDrawing) {
  for (const char* puzzle : {"3 2\n5 0\n I \nIXV\n", "3 2\n1 1\n I \nIXV\n"}) {
    SCOPED_TRACE(puzzle);
    run(puzzle);
    EXPECT_EQ(out, GREETING + PROMPT + "\nNo solution could be found.\n");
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
  const std::string found = "\nA solution was found.  Watch!\n\n";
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

kit::WindowEvent keyPress(kit::Key key) {
  return {kit::WindowEvent::KEY_PRESSED, 0, 0, key};
}

TEST_F(DriverRun, KeysAtTheClickWaitStartNothing) {
  const std::string puzzle = readFile(QUILLO_SOURCE_DIR "/puzzles/no-solution.txt");
  run(puzzle, {keyPress(kit::Key::SPACE), keyPress(kit::Key::RIGHT), keyPress(kit::Key::PERIOD),
               keyPress(kit::Key::OTHER), CLOSE});
  EXPECT_EQ(out, GREETING + PROMPT + "\n");
  EXPECT_TRUE(log->pauses.empty());
  // Nor do they pause the search that a click then starts; a new speed does hold for it.
  run(puzzle, {keyPress(kit::Key::SPACE), keyPress(kit::Key::RIGHT), PRESS, RELEASE});
  EXPECT_EQ(out, GREETING + PROMPT + "\nNo solution could be found.\n");
  ASSERT_FALSE(log->pauses.empty());
  EXPECT_EQ(log->pauses, std::vector<double>(log->pauses.size(), 20));
  run(puzzle, {keyPress(kit::Key::PLUS), PRESS, RELEASE});
  EXPECT_EQ(out, GREETING + PROMPT + "\nNo solution could be found.\n");
  EXPECT_EQ(log->pauses, std::vector<double>(log->pauses.size(), 10));
  EXPECT_EQ(log->titles.at(1), "Quillo - waiting for a click - 2x speed");
}

TEST_F(DriverRun, EscapeAndQEndTheRunAsClosingTheWindowDoesInEveryPhase) {
  const std::string puzzle = readFile(QUILLO_SOURCE_DIR "/puzzles/small.txt");
  run(puzzle);
  const std::size_t beforePlayback = log->pauses.size() - 183;
  const std::string found = "\nA solution was found.  Watch!\n\n";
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
