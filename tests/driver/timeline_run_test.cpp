// Whole runs of the program on the headless platform with the show taken back and forth: every
// step brought back is, to the pixel, the picture the run without keys showed at that step, and
// the console's text is that run's, byte for byte, whatever keys come in whatever phase.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "display/puzzle_display.h"
#include "kit/headless/headless_platform.h"
#include "kit/image.h"
#include "kit/stack.h"
#include "reader/puzzle_file.h"
#include "search/counting_display.h"
#include "search/path_search.h"
#include "support/headless_run.h"
#include "support/scoped_env.h"
#include "support/window_events.h"

namespace {

using kit::Key;
using kit::WindowEvent;

// FNV-1a over the pixels and the size: equal pictures, equal hashes.
std::uint64_t hashOf(const kit::Image& image) {
  std::uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](std::uint64_t word) {
    hash ^= word;
    hash *= 1099511628211ull;
  };
  mix(static_cast<std::uint64_t>(image.width()) << 32 | static_cast<std::uint32_t>(image.height()));
  const std::size_t count = static_cast<std::size_t>(image.width()) * image.height();
  for (std::size_t i = 0; i < count; i++)
    mix(image.data()[i]);
  return hash;
}

// The step named by a title that names one ("... - step 380 of 412 so far - ..."), or 0.
long namedStep(const std::string& title) {
  const std::size_t at = title.find(" - step ");
  const std::size_t of = title.find(" of ", at == std::string::npos ? 0 : at);
  if (at == std::string::npos || of == std::string::npos ||
      title.find(" so far", of) == std::string::npos) {
    return 0;
  }
  return std::stol(title.substr(at + 8, of - at - 8));
}

struct Puzzle {
  const char* name;
  std::string path;
};

const Puzzle BUNDLED{"bundled", QUILLO_SOURCE_DIR "/quillo-puzzle.txt"};
const Puzzle UNSOLVABLE{"unsolvable", QUILLO_SOURCE_DIR "/puzzles/no-solution.txt"};
const Puzzle FALSE_TRAIL{"long false trail", QUILLO_FIXTURES "/long-false-trail.txt"};
const Puzzle WIDE{"wide", QUILLO_SOURCE_DIR "/puzzles/wide.txt"};

// What the run without keys shows and writes.
struct PlainRun {
  std::string out;
  std::vector<std::uint64_t> steps;  // the picture's hash at each step, from step 1
  std::vector<long> deadEnds;        // the dead ends' steps
  long solvedAt = 0;                 // the pause on the walk found, if any
  std::size_t timedWaits = 0;
};

// The search's feedback calls, as steps of the show: which are dead ends.
struct StepKinds {
  std::vector<bool> deadEnd;
  void markOnPath(const coord&) { deadEnd.push_back(false); }
  void markDeadEnd(const coord&) { deadEnd.push_back(true); }
  void unmarkCell(const coord&) { deadEnd.push_back(false); }
};

class TimelineRunTest : public ::testing::Test {
 protected:
  ~TimelineRunTest() override { kit::installPlatform(nullptr); }

  // The run with nothing but the click: each pause shows one step. The clean board drawn for
  // the playback is shown for no time at all; it is the board of the click wait.
  static PlainRun plainRun(const Puzzle& puzzle) {
    PlainRun plain;
    std::vector<std::uint64_t> waits;
    std::uint64_t clickWait = 0;
    const HeadlessRun run = runHeadless({puzzle.path}, CLICK, false, [&](kit::HeadlessLog& log) {
      log.onWait = [&](bool timed) {
        if (timed)
          waits.push_back(hashOf(*log.lastShown));
        else if (clickWait == 0)
          clickWait = hashOf(*log.lastShown);
      };
    });
    EXPECT_EQ(run.status, 0);
    plain.out = run.out;
    plain.timedWaits = waits.size();

    kit::Grid<char> grid;
    coord start;
    readPuzzleFile(grid, start, puzzle.path);
    StepKinds kinds;
    kit::Stack<coord> path;
    const bool solved = solvePuzzle(kinds, grid, NUMERAL_SEQUENCE, start, path);
    const std::size_t searchSteps = kinds.deadEnd.size();
    for (std::size_t i = 0; i < searchSteps; i++) {
      if (kinds.deadEnd[i])
        plain.deadEnds.push_back(static_cast<long>(i) + 1);
    }
    plain.steps.assign(waits.begin(), waits.begin() + static_cast<std::ptrdiff_t>(searchSteps));
    if (solved) {
      EXPECT_EQ(waits.size(), searchSteps + 1 + NUMERAL_SEQUENCE.size());
      plain.steps.push_back(waits[searchSteps]);
      plain.solvedAt = static_cast<long>(plain.steps.size());
      plain.steps.push_back(clickWait);
      plain.steps.insert(plain.steps.end(),
                         waits.begin() + static_cast<std::ptrdiff_t>(searchSteps) + 1, waits.end());
    } else {
      EXPECT_EQ(waits.size(), searchSteps);
    }
    return plain;
  }
};

struct ZoomCase {
  Puzzle puzzle;
  const char* zoom;
};

void PrintTo(const ZoomCase& c, std::ostream* os) {
  *os << c.puzzle.name << " at zoom " << c.zoom;
}

class EveryStepTest : public TimelineRunTest, public ::testing::WithParamInterface<ZoomCase> {};

// From the end, every step back to the first and forward again to the end: each picture is the
// one the run without keys showed at that step.
TEST_P(EveryStepTest, EachStepBackFromTheEndAndForwardAgainIsThePlainRunsPicture) {
  const ScopedEnv zoom("QUILLO_ZOOM", GetParam().zoom);
  const PlainRun plain = plainRun(GetParam().puzzle);
  const long steps = static_cast<long>(plain.steps.size());
  ASSERT_GT(steps, 100);

  // Through every pause but the last; held there, all the way back and forward again.
  std::vector<WindowEvent> script = CLICK;
  script.insert(script.end(), plain.timedWaits - 1, TIMED_OUT);
  script.push_back(keyPress(Key::SPACE));
  for (long i = 1; i < steps; i++)
    script.push_back(keyPress(i % 2 == 0 ? Key::LEFT : Key::COMMA));
  for (long i = 1; i < steps; i++)
    script.push_back(keyPress(i % 2 == 0 ? Key::RIGHT : Key::PERIOD));
  script.push_back(keyPress(Key::SPACE));

  std::vector<std::uint64_t> held;
  int clickWaits = 0;
  const HeadlessRun run =
      runHeadless({GetParam().puzzle.path}, script, false, [&](kit::HeadlessLog& log) {
        log.onWait = [&](bool timed) {
          if (!timed && clickWaits++ >= 2)
            held.push_back(hashOf(*log.lastShown));
        };
      });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, plain.out);
  EXPECT_TRUE(run.log->script.empty());
  // Held at the last step, then one wait after each key.
  ASSERT_EQ(held.size(), static_cast<std::size_t>(2 * steps - 1));
  int wrong = 0;
  for (long i = 0; i < 2 * steps - 1; i++) {
    const long step = i < steps ? steps - i : i - steps + 2;
    if (held[static_cast<std::size_t>(i)] != plain.steps[static_cast<std::size_t>(step - 1)] &&
        wrong++ < 5) {
      ADD_FAILURE() << "step " << step << " of " << steps << ", "
                    << (i < steps ? "going back" : "going forward again");
    }
  }
  EXPECT_EQ(wrong, 0);
  // The page's slider was told every step, and where the dead ends and the solution are.
  EXPECT_EQ(run.log->stepsReached, steps);
  std::vector<std::pair<long, int>> marks;
  for (const long step : plain.deadEnds)
    marks.emplace_back(step, static_cast<int>(StepMark::DEAD_END));
  if (plain.solvedAt != 0)
    marks.emplace_back(plain.solvedAt, static_cast<int>(StepMark::SOLUTION));
  EXPECT_EQ(run.log->stepMarks, marks);
}

INSTANTIATE_TEST_SUITE_P(Puzzles, EveryStepTest,
                         ::testing::Values(ZoomCase{BUNDLED, "1"}, ZoomCase{UNSOLVABLE, "1"},
                                           ZoomCase{FALSE_TRAIL, "1"}, ZoomCase{FALSE_TRAIL, "1.5"},
                                           ZoomCase{WIDE, "1.75"}, ZoomCase{BUNDLED, "2"}),
                         [](const ::testing::TestParamInfo<ZoomCase>& info) {
                           std::string name =
                               std::string(info.param.puzzle.name) + "_zoom_" + info.param.zoom;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           }
                           return name;
                         });

// The user at the keys, at random from a seed: std::mt19937's numbers are the same
// everywhere, and they are taken as they come, since the standard's distributions are not.
class RandomUser {
 public:
  RandomUser(std::uint32_t seed, bool badInput) : random_(seed), badInput_(badInput) {}

  std::uint32_t next() { return random_(); }
  // One in `of` times, true.
  bool chance(std::uint32_t of) { return random_() % of == 0; }

  // A key, a step chosen on the slider or, with bad input, something stranger: a step far out
  // of range, a click, an exposure.
  WindowEvent event() {
    static const Key KEYS[] = {Key::LEFT,      Key::COMMA,  Key::RIGHT, Key::PERIOD, Key::PAGE_UP,
                               Key::PAGE_DOWN, Key::HOME,   Key::END,   Key::SPACE,  Key::PLUS,
                               Key::MINUS,     Key::EQUALS, Key::ZERO,  Key::OTHER};
    const std::uint32_t what = random_() % 20;
    if (what < 14)
      return keyPress(KEYS[what]);
    if (what < 17 || !badInput_)
      return stepChosen(static_cast<long>(random_() % 800));
    if (what == 17) {
      static const long FAR[] = {0, -1, -1000000, std::numeric_limits<long>::max()};
      return stepChosen(FAR[random_() % 4]);
    }
    if (what == 18) {
      return {random_() % 2 ? WindowEvent::MOUSE_PRESSED : WindowEvent::MOUSE_RELEASED,
              static_cast<int>(random_() % 600), static_cast<int>(random_() % 600)};
    }
    return {random_() % 2 ? WindowEvent::EXPOSED : WindowEvent::OTHER};
  }

 private:
  std::mt19937 random_;
  bool badInput_;
};

// The phases of a run as the keys meet them.
enum Phase { CLICK_WAIT, SEARCH, SOLVED, PLAYBACK, PHASES };
const char* const PHASE_NAMES[] = {"click wait", "search", "solved", "playback"};

struct Walk {
  const char* name;
  Puzzle puzzle;
  std::uint32_t seed;
  std::uint32_t pressEvery;  // a key in about one of this many pauses
  int perPhase;              // events given in each phase, at most
  bool badInput;             // steps far out of range, clicks, exposures
};

void PrintTo(const Walk& walk, std::ostream* os) {
  *os << walk.name << ", seed " << walk.seed;
}

class KeyWalkTest : public TimelineRunTest, public ::testing::WithParamInterface<Walk> {};

// Keys at random in every phase, from the click wait to the playback: the console's text is
// the plain run's, byte for byte, the run ends by itself with status 0, and whenever the board
// holds on a step its title names, the picture is the plain run's at that step.
TEST_P(KeyWalkTest, TheConsoleIsThePlainRunsAndEveryStepHeldOnIsItsPicture) {
  const Walk& walk = GetParam();
  const PlainRun plain = plainRun(walk.puzzle);
  RandomUser user(walk.seed, walk.badInput);
  int given[PHASES] = {};
  long waits = 0, checked = 0, wrong = 0;
  bool clicked = false;
  const HeadlessRun run = runHeadless({walk.puzzle.path}, {}, false, [&](kit::HeadlessLog& log) {
    log.onWait = [&](bool timed) {
      // A run that never ends would go on asking: give up on it.
      if (++waits > 200000)
        throw std::runtime_error("the run does not end");
      if (!log.script.empty())
        return;
      const long reached = log.stepsReached;
      const Phase phase = !clicked                                          ? CLICK_WAIT
                          : plain.solvedAt == 0 || reached < plain.solvedAt ? SEARCH
                          : reached <= plain.solvedAt + 1                   ? SOLVED
                                                                            : PLAYBACK;
      const bool more = given[phase] < walk.perPhase;
      if (timed) {
        // Most pauses run out; some get a key, and the one on the walk found always does.
        if (more && (phase == SOLVED || user.chance(walk.pressEvery))) {
          log.script.push_back(user.event());
          given[phase]++;
        }
        return;
      }
      if (phase == CLICK_WAIT) {
        if (more) {
          log.script.push_back(user.event());
          given[phase]++;
        } else {
          log.script.insert(log.script.end(), CLICK.begin(), CLICK.end());
          clicked = true;
        }
        return;
      }
      // Held on a step the title names: it shows the plain run's picture of that step.
      const long step = log.titles.empty() ? 0 : namedStep(log.titles.back());
      if (step > 0) {
        checked++;
        if (step > static_cast<long>(plain.steps.size()) ||
            hashOf(*log.lastShown) != plain.steps[static_cast<std::size_t>(step - 1)]) {
          if (wrong++ < 5)
            ADD_FAILURE() << "held on step " << step << ": " << log.titles.back();
        }
      }
      // While held, keys come quickly; now and then, or once the phase has had its keys, the
      // run is let go on.
      if (more && !user.chance(8)) {
        log.script.push_back(user.event());
        given[phase]++;
      } else {
        log.script.push_back(keyPress(Key::SPACE));
      }
    };
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, plain.out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(wrong, 0);
  // Keys came in every phase the run has, and the board was held on steps it named.
  for (int phase = 0; phase < PHASES; phase++) {
    if (plain.solvedAt == 0 && phase > SEARCH)
      continue;
    EXPECT_GT(given[phase], 0) << PHASE_NAMES[phase];
    RecordProperty(PHASE_NAMES[phase], given[phase]);
  }
  EXPECT_GT(checked, 20);
  RecordProperty("held", static_cast<int>(checked));
}

INSTANTIATE_TEST_SUITE_P(
    Walks, KeyWalkTest,
    ::testing::Values(Walk{"bundled", BUNDLED, 7, 10, 400, false},
                      Walk{"unsolvable", UNSOLVABLE, 11, 10, 400, false},
                      Walk{"false_trail", FALSE_TRAIL, 23, 20, 400, false},
                      Walk{"bundled_mashed", BUNDLED, 31, 2, 1500, true},
                      Walk{"unsolvable_mashed", UNSOLVABLE, 43, 2, 1500, true},
                      Walk{"false_trail_mashed", FALSE_TRAIL, 59, 3, 1500, true},
                      Walk{"wide_sparse", WIDE, 71, 40, 100, true}),
    [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// 'i' and 'm' mashed in every phase (the click wait, the search, the pause on the walk found,
// the playback): the console's text, every title and the exit status are the plain run's.
TEST_F(TimelineRunTest, InspectorKeysInEveryPhaseChangeNeitherConsoleNorTitlesNorStatus) {
  for (const Puzzle& puzzle : {BUNDLED, UNSOLVABLE}) {
    SCOPED_TRACE(puzzle.name);
    const HeadlessRun plain = runHeadless({puzzle.path}, CLICK);
    const std::vector<std::string> plainTitles = plain.log->titles;
    const int plainStatus = plain.status;
    const std::string plainOut = plain.out;

    long waits = 0;
    bool clicked = false;
    const HeadlessRun run = runHeadless({puzzle.path}, {}, false, [&](kit::HeadlessLog& log) {
      log.onWait = [&](bool timed) {
        waits++;
        if (!log.script.empty())
          return;
        if (!timed) {
          // The click wait, before the click: the keys, then the click.
          if (!clicked) {
            log.script = {keyPress(Key::I), keyPress(Key::M), keyPress(Key::I), keyPress(Key::M),
                          keyPress(Key::I)};
            log.script.insert(log.script.end(), CLICK.begin(), CLICK.end());
            clicked = true;
          }
          return;
        }
        // Every few pauses (and the one on the walk found, the longest): i, m or both.
        if (waits % 5 == 0)
          log.script.push_back(keyPress(Key::I));
        if (waits % 7 == 0)
          log.script.push_back(keyPress(Key::M));
      };
    });
    EXPECT_EQ(run.status, plainStatus);
    EXPECT_EQ(run.out, plainOut);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.log->titles, plainTitles);
  }
}

}  // namespace
