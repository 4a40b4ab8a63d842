// The built program making recordings as a process with no display at all: DISPLAY,
// WAYLAND_DISPLAY and SDL_VIDEODRIVER unset, standard input from /dev/null.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/puzzle_file.h"
#include "gif_frames.h"
#include "kit/stack.h"
#include "search/counting_display.h"
#include "search/path_search.h"
#include "tools/tool_run.h"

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

}  // namespace
