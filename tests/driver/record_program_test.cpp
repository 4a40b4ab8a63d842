// The built program making recordings as a process with no display at all: DISPLAY,
// WAYLAND_DISPLAY and SDL_VIDEODRIVER unset, standard input from /dev/null.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gif_frames.h"
#include "kit/stack.h"
#include "reader/puzzle_file.h"
#include "search/counting_display.h"
#include "search/path_search.h"
#include "tools/puzzle_generator.h"
#include "tools/tool_run.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string GREETING = "Welcome to the Quillo puzzle solver.\n";

// Runs the program in folder with the given arguments (a shell word list).
ToolRun runWithoutDisplay(const fs::path& folder, const std::string& args) {
  return runTool("env", "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -C '" + folder.string() +
                            "' '" QUILLO_PROGRAM "' " + args);
}

class RecordProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("quillo-record-program-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(QUILLO_SOURCE_DIR "/quillo-puzzle.txt", folder / "quillo-puzzle.txt");
  }
  void TearDown() override { fs::remove_all(folder); }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder;
};

TEST_F(RecordProgram, RecordsTheBundledPuzzleWithNoDisplay) {
  const ToolRun run = runWithoutDisplay(folder, "--record show.gif");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, GREETING +
                         "Click the mouse anywhere to begin!\nA solution was found.  Watch!\n\n" +
                         NUMERAL_SEQUENCE + "\n");
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(entries(), (std::vector<std::string>{"quillo-puzzle.txt", "show.gif"}));

  // One frame for the click, one per feedback call of the search, the second before the
  // playback, one per cell played back, and the last board.
  kit::Grid<char> grid;
  coord start;
  readPuzzleFile(grid, start, (folder / "quillo-puzzle.txt").string());
  CountingDisplay counting;
  kit::Stack<coord> walk;
  ASSERT_TRUE(solvePuzzle(counting, grid, NUMERAL_SEQUENCE, start, walk));
  const GifAnimation gif = decodeGif(folder / "show.gif");
  EXPECT_EQ(gif.frames.size(), 1 + static_cast<std::size_t>(counting.feedbackCalls()) + 1 +
                                   NUMERAL_SEQUENCE.size() + 1);
  EXPECT_TRUE(gif.loopsForever);
  EXPECT_LT(fs::file_size(folder / "show.gif"), 2u * 1024 * 1024);
}

TEST_F(RecordProgram, AnErrorEndsWithStatusOneAndNoFile) {
  fs::create_directories(folder / "sub");
  const struct {
    std::string args, out, err;
  } cases[] = {
      {"--record show.gif missing.txt", GREETING,
       "Error: Cannot open the puzzle file \"missing.txt\": No such file or directory\n"},
      {"--record nowhere/show.gif", "",
       "Error: Cannot write the recording \"nowhere/show.gif\": No such file or directory\n"},
      {"--record sub/", "", "Error: Cannot write the recording \"sub/\": it is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = runWithoutDisplay(folder, c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(entries(), (std::vector<std::string>{"quillo-puzzle.txt", "sub"}));
    EXPECT_TRUE(fs::is_empty(folder / "sub"));
  }
}

// Ctrl+C, a closed terminal or a kill while the recording is being written ends the program by
// that signal, and takes the unfinished file with it: nothing is left behind.
TEST_F(RecordProgram, ASignalDuringTheRecordingLeavesNoFile) {
  // A show of half an hour on a board whose cells are too small to draw: some hundred
  // thousand frames, so the recording takes long enough to be interrupted on the way.
  kit::Grid<char> grid;
  coord start;
  generateTimedPuzzle(grid, start, 1000, 1000, 1, 2000 * 1000);
  std::ofstream(folder / "long.txt") << formatPuzzleFile(grid, start);

  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string program = QUILLO_PROGRAM;
    const std::string gif = (folder / "show.gif").string();
    const std::string puzzle = (folder / "long.txt").string();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("--record"),
                            const_cast<char*>(gif.c_str()), const_cast<char*>(puzzle.c_str()),
                            nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The signal goes as soon as the temporary file is there.
    bool started = false;
    for (int i = 0; i < 20000 && !started; i++) {
      for (const auto& name : entries())
        started = started || name.find(".part") != std::string::npos;
      if (!started)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_TRUE(started) << "no temporary file appeared";
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the recording ended before the signal came";
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(entries(), (std::vector<std::string>{"long.txt", "quillo-puzzle.txt"}));
    // Each signal is judged on its own: what one left behind must not start the next early.
    for (const auto& name : entries()) {
      if (name != "long.txt" && name != "quillo-puzzle.txt")
        fs::remove(folder / name);
    }
  }
}

}  // namespace
