// Measures, with Google Benchmark in whatever window system DISPLAY points at, what moving
// through the show costs: taking the board to a step chosen at random (as the page's slider
// does), one step back (Left), and the longest jump (Home from the furthest step), each timed
// from the key to the window brought up to date; and what the timeline holds, for the shows of
// the puzzles given and for one of a million steps on a board of 1000 x 1000 cells. It prints
// Google Benchmark's table, then one row per figure against its target; it asserts nothing.
//
// The shows are built with the pauses off, and with the window's presents dropped meanwhile,
// so that building a show of a million steps takes seconds; the moves are presented for real.
//
// Usage: timeline_bench LABEL=PUZZLE_FILE... [--million] [--zoom Z] [Google Benchmark's options]
// (--million: also the show of a million steps)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_table.h"
#include "common/coord.h"
#include "display/puzzle_display.h"
#include "driver/run_show.h"
#include "kit/backend.h"
#include "kit/error.h"
#include "kit/grid.h"
#include "kit/stack.h"
#include "reader/puzzle_file.h"
#include "search/path_search.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double MOVE_P90_TARGET_MS = 30;
constexpr double MEMORY_TARGET_MB = 64;
constexpr long MILLION = 1000000;
constexpr int MOVE_SAMPLES = 1000;
constexpr int JUMP_SAMPLES = 50;

// The build's own platform, whose windows can be told to drop their presents (and answer their
// waits at once) while a show is built.
bool quiet = false;

class QuietableWindow : public kit::PlatformWindow {
 public:
  explicit QuietableWindow(std::unique_ptr<kit::PlatformWindow> window)
      : window_(std::move(window)) {}
  void present(const kit::Image& image, const kit::PixelRect& changed) override {
    if (quiet) {
      missed_ = true;
      return;
    }
    // After dropped presents the screen holds an older picture: show the whole image once.
    window_->present(image,
                     missed_ ? kit::PixelRect{0, 0, image.width(), image.height()} : changed);
    missed_ = false;
  }
  void setTitle(const std::string& title) override {
    if (!quiet)
      window_->setTitle(title);
  }
  bool resize(int width, int height) override { return window_->resize(width, height); }
  void discardPendingInput() override { window_->discardPendingInput(); }
  kit::WindowEvent nextEvent(std::optional<kit::Clock::time_point> deadline) override {
    if (quiet && deadline)
      return {kit::WindowEvent::TIMED_OUT};
    return window_->nextEvent(deadline);
  }

 protected:
  kit::WindowEvent waitEvent(int) override { return {kit::WindowEvent::TIMED_OUT}; }

 private:
  std::unique_ptr<kit::PlatformWindow> window_;
  bool missed_ = false;
};

class QuietablePlatform : public kit::Platform {
 public:
  QuietablePlatform() : platform_(kit::makeDefaultPlatform()) {}
  std::unique_ptr<kit::PlatformWindow> openWindow(int width, int height,
                                                  const std::string& title) override {
    return std::make_unique<QuietableWindow>(platform_->openWindow(width, height, title));
  }
  std::unique_ptr<kit::FontFace> openFont(const kit::FontRequest& request) override {
    return platform_->openFont(request);
  }
  void showErrorBox(const std::string& caption, const std::string& text) override {
    platform_->showErrorBox(caption, text);
  }

 private:
  std::unique_ptr<kit::Platform> platform_;
};

double benchZoom = 1;

struct Show {
  std::string label;
  std::string description;
  std::unique_ptr<PuzzleDisplay> display;
};

std::unique_ptr<PuzzleDisplay> openBoard(const kit::Grid<char>& grid) {
  kit::WindowOptions options;
  options.pauseScale = 0;
  options.zoom = benchZoom;
  auto display = std::make_unique<PuzzleDisplay>(options);
  display->drawBoard(grid);
  return display;
}

// A puzzle's whole show, as the main routine makes it.
Show puzzleShow(const std::string& label, const std::string& file) {
  kit::Grid<char> grid;
  coord start;
  readPuzzleFile(grid, start, file);
  Show show{label, "", openBoard(grid)};
  quiet = true;
  PuzzleDisplay& display = *show.display;
  // Its console text goes nowhere: the stream has no buffer to write to.
  std::ostream console(nullptr);
  runShow(display, grid, start, console);
  quiet = false;
  show.description = std::to_string(grid.colCount()) + " x " + std::to_string(grid.rowCount()) +
                     ", " + std::to_string(display.stepsReached()) + " steps";
  return show;
}

// A million steps of a search on a board of 1000 x 1000 cells, no puzzle having so long a show:
// a walk of up to 183 cells wandering over the board, each cell trying its neighbours north,
// east, south and west in turn (one in four refused, as another character or by the memo) and
// now and then, or once all four are tried, a dead end taken off again, as a search's show
// goes. The board window is told of every call as the search tells it, so that what the
// inspector panel keeps to show any step is counted with the timeline.
Show millionStepShow() {
  constexpr int SIDE = 1000;
  kit::Grid<char> grid;
  grid.resize(SIDE, SIDE);
  for (int r = 0; r < SIDE; r++) {
    for (int c = 0; c < SIDE; c++)
      grid[r][c] = "IVX "[(r * 7 + c * 3) % 4];
  }
  Show show{"million steps", "", openBoard(grid)};
  quiet = true;
  PuzzleDisplay& display = *show.display;
  display.setPhase(RunPhase::SEARCHING);
  std::mt19937 random(1);
  struct Frame {
    coord cell;
    int calls;
  };
  std::vector<Frame> chain;
  const coord start{SIDE / 2, SIDE / 2};
  display.noteCall(start, 0, CallEvent::ENTER);
  display.markOnPath(start);
  chain.push_back({start, 0});
  while (display.stepsReached() < MILLION && !chain.empty()) {
    Frame& head = chain.back();
    const int index = static_cast<int>(chain.size());
    if (head.calls < 4 && (chain.size() == 1 || random() % 6 != 0)) {
      const coord next = adjacentCell(head.cell, static_cast<Direction>(head.calls));
      head.calls++;
      if (next.row < 0 || next.row >= SIDE || next.col < 0 || next.col >= SIDE) {
        display.noteCall(next, index, CallEvent::OUTSIDE);
      } else if (chain.size() >= NUMERAL_SEQUENCE.size() || random() % 4 == 0) {
        display.noteCall(next, index, random() % 2 ? CallEvent::LETTER : CallEvent::MEMO);
      } else {
        display.noteCall(next, index, CallEvent::ENTER);
        display.markOnPath(next);
        chain.push_back({next, 0});
      }
    } else {
      display.noteCall(head.cell, index - 1, CallEvent::DEAD);
      display.markDeadEnd(head.cell);
      display.unmarkCell(head.cell);
      chain.pop_back();
    }
  }
  quiet = false;
  show.description = "1000 x 1000, " + std::to_string(display.stepsReached()) + " steps";
  return show;
}

std::vector<Show> shows;

// Brings the window up to date with what a move drew, as the wait that took the key does.
void present(PuzzleDisplay& display) {
  display.setPaused(false);
  display.pause(0);
}

double percentile(std::vector<double> samples, double p) {
  std::sort(samples.begin(), samples.end());
  const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(samples.size())));
  return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

struct Figures {
  std::vector<double> anyStep, stepBack, home;
};
std::vector<Figures> figures;

void report(benchmark::State& state, const std::vector<double>& samples) {
  state.counters["p50_ms"] = percentile(samples, 0.5);
  state.counters["p90_ms"] = percentile(samples, 0.9);
  state.counters["max_ms"] = *std::max_element(samples.begin(), samples.end());
}

// Timed one by one: from the move asked for to the window brought up to date; whatever
// prepare does comes before the clock starts.
template <typename Prepare, typename Move>
void timeMoves(benchmark::State& state, PuzzleDisplay& display, std::vector<double>& samples,
               Prepare prepare, Move move) {
  for (auto _ : state) {
    prepare();
    const auto start = Clock::now();
    move();
    present(display);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    state.SetIterationTime(ms / 1000);
    samples.push_back(ms);
  }
  report(state, samples);
}

void moveToAnyStep(benchmark::State& state, std::size_t index) {
  PuzzleDisplay& display = *shows[index].display;
  std::mt19937 random(7);
  const auto steps = static_cast<std::uint32_t>(display.stepsReached());
  timeMoves(
      state, display, figures[index].anyStep, [] {},
      [&] { display.goToStep(1 + static_cast<long>(random() % steps)); });
}

void stepBack(benchmark::State& state, std::size_t index) {
  PuzzleDisplay& display = *shows[index].display;
  display.goToStep(display.stepsReached());
  timeMoves(
      state, display, figures[index].stepBack,
      [&] {
        if (display.shownStep() <= 1) {
          display.goToStep(display.stepsReached());
          present(display);
        }
      },
      [&] { display.goToStep(display.shownStep() - 1); });
}

void homeFromTheEnd(benchmark::State& state, std::size_t index) {
  PuzzleDisplay& display = *shows[index].display;
  timeMoves(
      state, display, figures[index].home,
      [&] {
        display.goToStep(display.stepsReached());
        present(display);
      },
      [&] { display.goToStep(1); });
}

int run(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<std::pair<std::string, std::string>> puzzles;
  bool million = false;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if (arg == "--million") {
      million = true;
      continue;
    }
    if (arg == "--zoom" && i + 1 < argc) {
      benchZoom = std::strtod(argv[++i], nullptr);
      continue;
    }
    const std::size_t equals = arg.find('=');
    if (equals == std::string::npos || !(benchZoom >= 1 && benchZoom <= 4)) {
      std::cerr << "usage: timeline_bench LABEL=PUZZLE_FILE... [--million] [--zoom Z] "
                   "[benchmark options]\n";
      return 2;
    }
    puzzles.emplace_back(arg.substr(0, equals), arg.substr(equals + 1));
  }
  kit::installPlatform(std::make_unique<QuietablePlatform>());
  for (const auto& [label, file] : puzzles)
    shows.push_back(puzzleShow(label, file));
  if (million)
    shows.push_back(millionStepShow());
  figures.resize(shows.size());

  char zoomText[32];
  std::snprintf(zoomText, sizeof zoomText, ", zoom %g", benchZoom);
  const std::string zoomNote = benchZoom == 1 ? "" : zoomText;
  for (std::size_t i = 0; i < shows.size(); i++) {
    const std::string name = shows[i].label + zoomNote;
    benchmark::RegisterBenchmark((name + "/any step").c_str(), moveToAnyStep, i)
        ->Iterations(MOVE_SAMPLES)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/one step back").c_str(), stepBack, i)
        ->Iterations(MOVE_SAMPLES)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/home from the end").c_str(), homeFromTheEnd, i)
        ->Iterations(JUMP_SAMPLES)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\n");
  for (std::size_t i = 0; i < shows.size(); i++) {
    const Show& show = shows[i];
    const std::string label = show.label + zoomNote;
    std::printf("%-14s   %s\n", "", (show.label + ": " + show.description).c_str());
    const Figures& f = figures[i];
    if (!f.anyStep.empty()) {
      const double p90 = percentile(f.anyStep, 0.9);
      printRow(label, "move to any step, p90 / max",
               fixed(p90, 2) + " / " +
                   fixed(*std::max_element(f.anyStep.begin(), f.anyStep.end()), 2) + " ms",
               "<= " + fixed(MOVE_P90_TARGET_MS, 0) + " ms", verdict(p90 <= MOVE_P90_TARGET_MS));
    }
    if (!f.stepBack.empty()) {
      const double p90 = percentile(f.stepBack, 0.9);
      printRow(label, "one step back, p90", fixed(p90, 3) + " ms",
               "<= " + fixed(MOVE_P90_TARGET_MS, 0) + " ms", verdict(p90 <= MOVE_P90_TARGET_MS));
    }
    if (!f.home.empty()) {
      const double p90 = percentile(f.home, 0.9);
      printRow(label, "Home from the furthest step, p90", fixed(p90, 2) + " ms",
               "<= " + fixed(MOVE_P90_TARGET_MS, 0) + " ms", verdict(p90 <= MOVE_P90_TARGET_MS));
    }
    const long steps = show.display->stepsReached();
    const double mb = static_cast<double>(show.display->timelineBytes()) / (1 << 20);
    const double perStep = static_cast<double>(show.display->timelineBytes()) / steps;
    const std::string size = mb < 1 ? fixed(mb * 1024, 0) + " KB" : fixed(mb, 1) + " MB";
    printRow(label, "timeline's memory", size + ", " + fixed(perStep, 1) + " bytes a step",
             steps >= MILLION ? "< 64 MB" : "",
             steps >= MILLION ? verdict(mb < MEMORY_TARGET_MB) : "");
    const double panelMb = static_cast<double>(show.display->explainer().memoryBytes()) / (1 << 20);
    printNote("of which the inspector panel's record of the search: " + fixed(panelMb, 1) + " MB");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const kit::ErrorException& error) {
    std::cerr << "timeline_bench: " << error.message() << "\n";
  } catch (const kit::WindowClosed&) {
    std::cerr << "timeline_bench: the window was closed\n";
  }
  return 1;
}
