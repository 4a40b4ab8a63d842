// Whole runs of the main routine with --record, decoded back with giflib and held against a
// run of the same puzzle on the headless platform: one frame per pause with that pause's
// delay, the board as drawn, the search's and the playback's colours, the plain board at the
// end; and the errors that leave no file behind, console text that cannot be written among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "display/puzzle_display.h"
#include "driver/driver.h"
#include "kit/color.h"
#include "kit/entry.h"
#include "kit/headless/headless_platform.h"
#include "kit/record/gif_recording.h"
#include "kit/stack.h"
#include "reader/puzzle_file.h"
#include "search/counting_display.h"
#include "search/path_search.h"
#include "support/board_layout.h"
#include "support/console_text.h"
#include "support/files.h"
#include "support/gif_frames.h"
#include "support/headless_run.h"
#include "support/scoped_env.h"
#include "tools/puzzle_generator.h"

namespace fs = std::filesystem;

namespace {

const std::string SOLVED = GREETING + PROMPT + "\n" + FOUND + NUMERAL_SEQUENCE + "\n";
const std::string UNSOLVED = GREETING + PROMPT + "\n" + NO_SOLUTION;

const std::string SOLVABLE = QUILLO_SOURCE_DIR "/tests/xvfb/fixtures/solvable-7x5.txt";
const std::string UNSOLVABLE = QUILLO_SOURCE_DIR "/puzzles/no-solution.txt";

struct Puzzle {
  kit::Grid<char> grid;
  coord start;
  kit::Stack<coord> walk;  // start cell on top
  bool solvable = false;
};

Puzzle readAndSolve(const std::string& file) {
  Puzzle puzzle;
  readPuzzleFile(puzzle.grid, puzzle.start, file);
  CountingDisplay counting;
  puzzle.solvable = solvePuzzle(counting, puzzle.grid, NUMERAL_SEQUENCE, puzzle.start, puzzle.walk);
  return puzzle;
}

class RecordRun : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.emplace("quillo-record-");
    folder = scratch->path();
  }
  void TearDown() override {
    scratch.reset();
    kit::installPlatform(nullptr);
  }

  // Runs the program with the arguments, on a terminal holding a line typed in advance, with
  // the headless platform installed: a run that opened a window there would need a click.
  void run(const kit::Arguments& arguments) {
    const HeadlessRun run = runHeadless(arguments, {}, true);
    status = run.status;
    out = run.out;
    err = run.err;
    waitedForEnter = run.waitedForEnter;
  }

  // The pauses of the same puzzle's run in a headless window, in milliseconds.
  std::vector<double> headlessPauses(const std::string& puzzleFile) {
    std::vector<double> pauses = runHeadless({puzzleFile}, CLICK).log->pauses;
    kit::installPlatform(nullptr);
    return pauses;
  }

  // The board as drawBoard leaves it, drawn in a headless window.
  static kit::Image plainBoard(const kit::Grid<char>& grid) {
    kit::installHeadlessPlatform();
    PuzzleDisplay display;
    display.drawBoard(grid);
    kit::Image image = display.image();
    return image;
  }

  std::optional<ScratchFolder> scratch;
  fs::path folder;
  int status = -1;
  std::string out, err;
  bool waitedForEnter = false;
};

TEST_F(RecordRun, EveryPauseOfTheShowIsInTheFramesWithItsDelay) {
  const Puzzle puzzle = readAndSolve(SOLVABLE);
  ASSERT_TRUE(puzzle.solvable);
  const std::vector<double> pauses = headlessPauses(SOLVABLE);
  const kit::Image board = plainBoard(puzzle.grid);

  run({"--record", "show.gif", SOLVABLE});
  // The console story as in a window, and nobody to wait for at the end.
  EXPECT_EQ(out, SOLVED);
  EXPECT_EQ(err, "");
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(waitedForEnter);
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"show.gif"});

  const GifAnimation gif = decodeGif(folder / "show.gif");
  EXPECT_EQ(gif.width, 504);
  EXPECT_EQ(gif.height, 504);
  EXPECT_TRUE(gif.loopsForever);
  // The board until the click (a second), each pause, the last board (two seconds). The
  // second after the search shows what its last step showed, so that frame stands longer.
  std::vector<int> expected = {100};
  for (const double pause : pauses)
    expected.push_back(static_cast<int>(std::lround(pause / 10)));
  expected.push_back(200);
  const auto searchEnd = expected.end() - 2 - static_cast<std::ptrdiff_t>(NUMERAL_SEQUENCE.size());
  ASSERT_EQ(*searchEnd, 100);
  *(searchEnd - 1) += *searchEnd;
  expected.erase(searchEnd);
  ASSERT_EQ(gif.delays(), expected);

  // The walk in playback order, and the frame of its first step: after the click, the
  // search's pauses and the second that follows them.
  std::vector<coord> walk;
  for (kit::Stack<coord> cells = puzzle.walk; !cells.isEmpty();)
    walk.push_back(cells.pop());
  ASSERT_EQ(walk.size(), NUMERAL_SEQUENCE.size());
  const std::size_t firstPlayback = gif.frames.size() - 1 - walk.size();
  const kit::Rgb head = kit::parseColor(PATH_HEAD_COLOR);
  const kit::Rgb playbackHead = kit::parseColor(PLAYBACK_HEAD_COLOR);
  const kit::Rgb trail = kit::parseColor(PLAYBACK_TRAIL_COLOR);
  const kit::Rgb white{255, 255, 255};
  const BoardLayout layout(puzzle.grid.colCount(), puzzle.grid.rowCount());
  gif.play([&](std::size_t i, const GifFrame&, const GifScreen& screen) {
    auto colorAt = [&](const coord& cell) {
      const BoardLayout::Point corner = layout.innerCorner(cell.row, cell.col);
      return screen.pixel(corner.x, corner.y);
    };
    if (i == 0 || i == gif.frames.size() - 1) {
      EXPECT_TRUE(sameScreen(screen, board)) << "frame " << i;
    } else if (i == 1) {
      // The search has entered the start cell.
      EXPECT_EQ(colorAt(puzzle.start), head);
    } else if (i >= firstPlayback && i < gif.frames.size() - 1) {
      // The cell being played back flashes; the letters of its numeral before it are in the
      // trail's colour, and every cell of the numerals before is white again.
      const std::size_t step = i - firstPlayback;
      // The blank that begins the numeral being spelled; the step itself when it is a blank.
      std::size_t numeralStart = step;
      while (numeralStart > 0 && NUMERAL_SEQUENCE[numeralStart] != ' ')
        numeralStart--;
      const auto shown = walk.begin() + static_cast<std::ptrdiff_t>(step) + 1;
      for (std::size_t k = 0; k < step; k++) {
        const auto cell = walk.begin() + static_cast<std::ptrdiff_t>(k);
        if (std::find(cell + 1, shown, *cell) != shown)
          continue;  // the cell comes again later in the walk: its later look counts
        const kit::Rgb want = k > numeralStart ? trail : white;
        ASSERT_EQ(colorAt(*cell), want) << "frame " << i << ", cell " << k << " of the walk";
      }
      ASSERT_EQ(colorAt(walk[step]), playbackHead) << "frame " << i;
    }
  });
}

// A moment of a show as a viewer sees it: a picture, known by a hash of its pixels, standing
// for a number of hundredths of a second.
struct Moment {
  std::uint64_t picture = 0;
  int hundredths = 0;
  bool operator==(const Moment&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Moment& moment) {
  return out << std::hex << moment.picture << std::dec << " for " << moment.hundredths;
}

std::uint64_t pictureHash(const std::uint32_t* pixels, std::size_t count) {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a, a pixel at a time
  for (std::size_t i = 0; i < count; i++) {
    hash ^= pixels[i] & 0xFFFFFF;
    hash *= 1099511628211u;
  }
  return hash;
}

std::uint64_t pictureHash(const kit::Image& image) {
  return pictureHash(image.data(), static_cast<std::size_t>(image.width()) * image.height());
}

// What the recording shows, moment by moment.
std::vector<Moment> recordedMoments(const GifAnimation& gif) {
  std::vector<Moment> moments;
  gif.play([&](std::size_t, const GifFrame& frame, const GifScreen& screen) {
    moments.push_back({pictureHash(screen.pixels.data(), screen.pixels.size()), frame.delay});
  });
  return moments;
}

// What a recording with one frame for every wait of the show would show, moment by moment,
// taken from the same show in a headless window: the board for the click's second, the
// picture of each pause for its delay, and the plain board for the last two seconds. Waits
// that show the same picture in a row stand as one moment, as long as all of them.
std::vector<Moment> momentsOfEveryWait(const std::string& puzzleFile, const kit::Image& board) {
  std::vector<std::uint64_t> timedPictures;
  std::optional<std::uint64_t> clickPicture;
  kit::HeadlessLog* log = nullptr;
  const HeadlessRun run = runHeadless({puzzleFile}, CLICK, false, [&](kit::HeadlessLog& l) {
    log = &l;
    l.onWait = [&](bool timed) {
      const std::uint64_t picture = pictureHash(*log->lastShown);
      if (timed)
        timedPictures.push_back(picture);
      else if (!clickPicture)
        clickPicture = picture;
    };
  });
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<double> pauses = log->pauses;
  kit::installPlatform(nullptr);
  EXPECT_TRUE(clickPicture.has_value());
  EXPECT_EQ(timedPictures.size(), pauses.size());
  std::vector<Moment> every = {{clickPicture.value_or(0), kit::gifDelay(kit::RECORDED_CLICK_MS)}};
  for (std::size_t i = 0; i < pauses.size() && i < timedPictures.size(); i++)
    every.push_back({timedPictures[i], kit::gifDelay(pauses[i])});
  every.push_back({pictureHash(board), kit::gifDelay(kit::RECORDED_LAST_MS)});
  std::vector<Moment> merged;
  for (const Moment& moment : every) {
    if (!merged.empty() && merged.back().picture == moment.picture)
      merged.back().hundredths += moment.hundredths;
    else
      merged.push_back(moment);
  }
  return merged;
}

// Boards of every shape, each recorded and held against a recording of one frame per wait:
// the same picture at every moment, and a frame only where the picture changes. The board of
// 500 x 500, whose cells are too small to mark, is one frame for the whole show.
TEST_F(RecordRun, ShowsThePictureOfEveryWaitAtItsTimeWithAFrameOnlyForAChange) {
  const auto generated = [&](int cols, int rows) {
    kit::Grid<char> grid;
    coord start;
    generatePuzzle(grid, start, cols, rows, 1);
    const std::string file =
        (folder / ("generated-" + std::to_string(cols) + "x" + std::to_string(rows) + ".txt"))
            .string();
    std::ofstream(file) << formatPuzzleFile(grid, start);
    return file;
  };
  const struct {
    std::string puzzle;
    std::size_t frames;  // 0 where the count is not the point
  } boards[] = {
      {SOLVABLE, 0},
      {UNSOLVABLE, 0},
      {QUILLO_SOURCE_DIR "/quillo-puzzle.txt", 0},
      {QUILLO_SOURCE_DIR "/puzzles/wide.txt", 0},
      {generated(29, 29), 0},
      {generated(500, 500), 1},
  };
  for (const auto& board : boards) {
    SCOPED_TRACE(board.puzzle);
    const Puzzle puzzle = readAndSolve(board.puzzle);
    const std::vector<Moment> expected = momentsOfEveryWait(board.puzzle, plainBoard(puzzle.grid));
    run({"--record", "show.gif", board.puzzle});
    ASSERT_EQ(status, 0) << err;
    const std::vector<Moment> recorded = recordedMoments(decodeGif(folder / "show.gif"));
    EXPECT_EQ(recorded, expected);
    for (std::size_t i = 1; i < recorded.size(); i++)
      EXPECT_NE(recorded[i].picture, recorded[i - 1].picture)
          << "frame " << i << " changes nothing";
    if (board.frames != 0) {
      EXPECT_EQ(recorded.size(), board.frames);
    }
  }
}

TEST_F(RecordRun, AnUnsolvablePuzzlesRecordingEndsOnThePlainBoard) {
  const Puzzle puzzle = readAndSolve(UNSOLVABLE);
  ASSERT_FALSE(puzzle.solvable);
  const std::vector<double> pauses = headlessPauses(UNSOLVABLE);
  run({"--record=show.gif", UNSOLVABLE});
  EXPECT_EQ(out, UNSOLVED);
  EXPECT_EQ(err, "");
  EXPECT_EQ(status, 0);
  const GifAnimation gif = decodeGif(folder / "show.gif");
  // The search ends on the plain board, which then stands for the last two seconds too.
  ASSERT_EQ(gif.frames.size(), pauses.size() + 1);
  EXPECT_EQ(gif.frames.back().delay, 2 + 200);
  const kit::Image board = plainBoard(puzzle.grid);
  std::size_t frames = 0;
  gif.play([&](std::size_t i, const GifFrame& frame, const GifScreen& screen) {
    frames++;
    if (i > 0 && i < gif.frames.size() - 1) {
      EXPECT_EQ(frame.delay, 2) << "frame " << i;
      EXPECT_GT(frame.rect.right - frame.rect.left, 1) << "frame " << i << " shows a change";
    }
    if (i == gif.frames.size() - 1) {
      EXPECT_TRUE(sameScreen(screen, board));
    }
  });
  EXPECT_EQ(frames, gif.frames.size());
}

TEST_F(RecordRun, ThePauseScaleShortensTheDelaysOfThePauses) {
  const std::vector<double> pauses = headlessPauses(SOLVABLE);
  const ScopedEnv scale("QUILLO_PAUSE_SCALE", "0.5");
  run({"--record", "show.gif", SOLVABLE});
  ASSERT_EQ(status, 0) << err;
  // 20 ms becomes 10, below the least delay of 2 hundredths; 100 ms 50 and 1000 ms 500. The
  // click's second and the last two seconds are the recording's, not pauses.
  std::vector<int> expected = {100};
  for (const double pause : pauses)
    expected.push_back(pause == 20 ? 2 : pause == 100 ? 5 : pause == 1000 ? 50 : -1);
  expected.push_back(200);
  // The half second after the search shows what its last step showed: one frame.
  const auto searchEnd = expected.end() - 2 - static_cast<std::ptrdiff_t>(NUMERAL_SEQUENCE.size());
  ASSERT_EQ(*searchEnd, 50);
  *(searchEnd - 1) += *searchEnd;
  expected.erase(searchEnd);
  EXPECT_EQ(decodeGif(folder / "show.gif").delays(), expected);
}

TEST_F(RecordRun, AnErrorEndsWithStatusOneAndLeavesNoFile) {
  fs::create_directories("sub");
  std::ofstream("broken.txt") << "4 x\n";
  fs::copy_file(SOLVABLE, "quillo-puzzle.txt");
  std::ofstream("old.gif") << "old";
  struct Case {
    kit::Arguments arguments;
    std::string out, err;
  };
  const Case cases[] = {
      {{"--record", "show.gif", "missing.txt"},
       GREETING,
       "Error: Cannot open the puzzle file \"missing.txt\": No such file or directory\n"},
      {{"--record", "show.gif", "broken.txt"},
       GREETING,
       "Error: broken.txt, line 1: expected the row count, found \"x\"\n"},
      // A file already there stays as it was.
      {{"--record", "old.gif", "broken.txt"},
       GREETING,
       "Error: broken.txt, line 1: expected the row count, found \"x\"\n"},
      // A path that cannot be written is refused before the run begins.
      {{"--record", "nowhere/show.gif"},
       "",
       "Error: Cannot write the recording \"nowhere/show.gif\": No such file or directory\n"},
      {{"--record", "sub"}, "", "Error: Cannot write the recording \"sub\": it is a directory\n"},
      {{"--record", "./quillo-puzzle.txt"},
       "",
       "Error: Cannot write the recording \"./quillo-puzzle.txt\": it is the puzzle file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    run(c.arguments);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(waitedForEnter);
    EXPECT_EQ(folderEntries(folder),
              (std::vector<std::string>{"broken.txt", "old.gif", "quillo-puzzle.txt", "sub"}));
    EXPECT_TRUE(fs::is_empty("sub"));
    EXPECT_EQ(readFile("old.gif"), "old");
  }
}

TEST_F(RecordRun, AFileAlreadyThereIsReplacedByTheCompleteRecording) {
  std::ofstream("show.gif") << "old";
  run({"--record", "show.gif", UNSOLVABLE});
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"show.gif"});
  EXPECT_FALSE(decodeGif("show.gif").frames.empty());
}

// Standard output that takes room bytes and then fails every write as a full disk does; or,
// with failingFlush, takes every byte and fails its first flush as a failing device does.
class FailingConsole : public std::streambuf {
 public:
  FailingConsole(std::size_t room, bool failingFlush) : room_(room), failingFlush_(failingFlush) {}
  const std::string& written() const { return written_; }

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof()))
      return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (written_.size() + static_cast<std::size_t>(count) > room_) {
      errno = ENOSPC;
      return 0;
    }
    written_.append(text, static_cast<std::size_t>(count));
    return count;
  }
  int sync() override {
    if (!failingFlush_)
      return 0;
    failingFlush_ = false;
    errno = EIO;
    return -1;
  }

 private:
  std::string written_;
  std::size_t room_;
  bool failingFlush_;
};

TEST_F(RecordRun, ConsoleTextThatCannotBeWrittenEndsTheRecordingWithAnError) {
  const std::string cannot =
      "Error: Cannot write the recording \"show.gif\": error while writing the console text: ";
  const struct {
    std::string what;
    std::size_t room;
    bool failingFlush;
    std::string written, err;
  } cases[] = {
      // The show stops at the line that cannot be written.
      {"a full disk after the greeting", GREETING.size(), false, GREETING,
       cannot + std::strerror(ENOSPC) + "\n"},
      // A flush may fail where nothing may be raised; it is found once the show is over.
      {"a flush that fails", std::string::npos, true, SOLVED, cannot + std::strerror(EIO) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FailingConsole console(c.room, c.failingFlush);
    std::ostringstream capturedErr;
    std::istringstream in;
    kit::installHeadlessPlatform();
    std::streambuf* const oldOut = std::cout.rdbuf(&console);
    std::streambuf* const oldErr = std::cerr.rdbuf(capturedErr.rdbuf());
    status = kit::runProgram(programMain, {"--record", "show.gif", SOLVABLE},
                             {in, std::cout, std::cerr, false, false, [] {}});
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(console.written(), c.written);
    EXPECT_EQ(capturedErr.str(), c.err);
    EXPECT_TRUE(fs::is_empty(folder));
    // The stream is as it was before the recording: its state clear, raising nothing.
    EXPECT_TRUE(std::cout.good());
    EXPECT_EQ(std::cout.exceptions(), std::ios::goodbit);
  }
}

}  // namespace

namespace {

// A recording as the board's region stood through it: one hash of that region per hundredth of
// a second, so that two recordings that show the same board agree however their frames fall.
std::vector<std::uint64_t> boardOverTime(const GifAnimation& gif) {
  std::vector<std::uint64_t> timeline;
  gif.play([&](std::size_t, const GifFrame& frame, const GifScreen& screen) {
    std::uint64_t hash = 0;
    for (int y = 0; y < 504; y++) {
      for (int x = 0; x < 504; x++)
        hash =
            hash * 1099511628211ull ^
            screen.pixels[static_cast<std::size_t>(y) * screen.width + static_cast<std::size_t>(x)];
    }
    timeline.insert(timeline.end(), static_cast<std::size_t>(frame.delay), hash);
  });
  return timeline;
}

TEST_F(RecordRun, WithTheInspectorPanelTheBoardIsRecordedExactlyAsWithout) {
  for (const std::string& puzzle : {SOLVABLE, UNSOLVABLE}) {
    SCOPED_TRACE(puzzle);
    run({"--record", "plain.gif", puzzle});
    ASSERT_EQ(status, 0) << err;
    const std::string plainOut = out;
    run({"--record", "explained.gif", "--explain", puzzle});
    ASSERT_EQ(status, 0) << err;
    // The same story on the console.
    EXPECT_EQ(out, plainOut);
    const GifAnimation plain = decodeGif(folder / "plain.gif");
    const GifAnimation explained = decodeGif(folder / "explained.gif");
    EXPECT_EQ(plain.width, 504);
    EXPECT_EQ(explained.width, 504 + 360);
    EXPECT_EQ(explained.height, 504);
    const std::vector<std::uint64_t> board = boardOverTime(plain);
    ASSERT_TRUE(boardOverTime(explained) == board);
    // The panel beside it is drawn: its heading is there in black.
    bool panelDrawn = false;
    explained.play([&](std::size_t, const GifFrame&, const GifScreen& screen) {
      for (int y = 0; y < 40 && !panelDrawn; y++) {
        for (int x = 520; x < 700 && !panelDrawn; x++)
          panelDrawn = screen.pixel(x, y) == kit::Rgb{0, 0, 0};
      }
    });
    EXPECT_TRUE(panelDrawn);
  }
}

}  // namespace
