// Measures, in whatever window system DISPLAY points at, what the pacing of the program rests
// on: the cost of one search feedback call with the pauses switched off, how far 20 ms pauses
// overshoot, and how closely a whole run (search, one-second pause, redraw, playback) lasts
// the sum of its pauses, and how long the search takes at pause scales of 0.1 and 0.01. It
// prints one table row per figure and asserts nothing; the script scripts/bench.sh runs it in
// its own X server.
//
// The board window keeps its title up to date as the program's does (the phases are set as
// the main routine sets them), so every figure includes the title's cost.
//
// With --panel the board window has the inspector panel open beside the board; --only panel
// times the panel's drawing for one step of the show on its own.
//
// Usage: quillo_bench PUZZLE_FILE LABEL [--max-search-seconds S]
//                     [--only cost|pauses|run|scaled|panel] [--zoom Z] [--panel yes]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_table.h"
#include "common/coord.h"
#include "display/inspector_panel.h"
#include "display/puzzle_display.h"
#include "driver/run_show.h"
#include "kit/error.h"
#include "kit/grid.h"
#include "kit/stack.h"
#include "reader/puzzle_file.h"
#include "search/counting_display.h"
#include "search/path_search.h"
#include "search/puzzle_check.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int OVERSHOOT_PAUSES = 500;
// Feedback calls timed with the pauses off; a big puzzle has far more, and these are plenty.
constexpr long MAX_COST_SAMPLES = 20000;
constexpr int TITLE_SAMPLES = 500;

// Targets the figures are held against.
constexpr double FEEDBACK_P90_TARGET_MS = 0.5;
constexpr double OVERSHOOT_MEDIAN_TARGET_MS = 0.2;
#ifdef _WIN32
// Under Wine, where the titles cost most (about a millisecond each), which the pauses now
// take in.
constexpr double RUN_RATIO_TARGET = 1.005;
#else
constexpr double RUN_RATIO_TARGET = 1.01;
#endif
constexpr double PANEL_P90_TARGET_MS = 1;
constexpr int PANEL_SAMPLES = 1000;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The nearest-rank percentile: the smallest sample with at least p of all samples at or
// below it. samples must not be empty.
double percentile(std::vector<double> samples, double p) {
  std::sort(samples.begin(), samples.end());
  const auto n = static_cast<double>(samples.size());
  auto rank = static_cast<std::size_t>(std::ceil(p * n));
  rank = std::clamp<std::size_t>(rank, 1, samples.size());
  return samples[rank - 1];
}

double maximum(const std::vector<double>& samples) {
  return *std::max_element(samples.begin(), samples.end());
}

double minimum(const std::vector<double>& samples) {
  return *std::min_element(samples.begin(), samples.end());
}

// The zoom every window of the bench is drawn at (--zoom).
double benchZoom = 1;
// Whether the inspector panel is open beside the board (--panel).
bool benchPanel = false;

// The board window's options with the given pause scale.
kit::WindowOptions atPauseScale(double scale) {
  kit::WindowOptions options;
  options.pauseScale = scale;
  options.zoom = benchZoom;
  return options;
}

// The figures' label: the puzzle's, with the zoom when it is not 1.
std::string zoomed(const std::string& label) {
  const std::string panel = benchPanel ? ", panel" : "";
  if (benchZoom == 1)
    return label + panel;
  char text[32];
  std::snprintf(text, sizeof text, ", zoom %g", benchZoom);
  return label + text + panel;
}

struct SearchStopped {};

// Passes every feedback call on to the board window, timing each one, and stops the search
// (by throwing SearchStopped) once limit calls have been made.
struct TimedFeedback {
  PuzzleDisplay& display;
  long limit;
  std::vector<double> all;
  std::vector<double> marks;
  std::vector<double> deadEnds;
  std::vector<double> unmarks;

  template <typename Call>
  void time(std::vector<double>& kind, Call call) {
    if (static_cast<long>(all.size()) >= limit)
      throw SearchStopped{};
    const auto start = Clock::now();
    call();
    const double ms = millisecondsBetween(start, Clock::now());
    all.push_back(ms);
    kind.push_back(ms);
  }
  void noteCall(const coord& cell, int index, CallEvent event) {
    display.noteCall(cell, index, event);
  }
  void markOnPath(const coord& cell) {
    time(marks, [&] { display.markOnPath(cell); });
  }
  void markDeadEnd(const coord& cell) {
    time(deadEnds, [&] { display.markDeadEnd(cell); });
  }
  void unmarkCell(const coord& cell) {
    time(unmarks, [&] { display.unmarkCell(cell); });
  }
};

// Passes every feedback call on, counting them, and stops the search after limit calls.
struct LimitedFeedback {
  PuzzleDisplay& display;
  long limit;
  long calls = 0;

  void count() {
    if (calls >= limit)
      throw SearchStopped{};
    calls++;
  }
  void noteCall(const coord& cell, int index, CallEvent event) {
    display.noteCall(cell, index, event);
  }
  void markOnPath(const coord& cell) {
    count();
    display.markOnPath(cell);
  }
  void markDeadEnd(const coord& cell) {
    count();
    display.markDeadEnd(cell);
  }
  void unmarkCell(const coord& cell) {
    count();
    display.unmarkCell(cell);
  }
};

struct Puzzle {
  std::string label;
  kit::Grid<char> grid;
  coord start;
  PuzzleCheck check;  // its whole search, counted without drawing
};

Puzzle loadPuzzle(const std::string& file, const std::string& label) {
  Puzzle puzzle;
  puzzle.label = label;
  readPuzzleFile(puzzle.grid, puzzle.start, file);
  // Checked first, without drawing, so the bench knows in advance how long the search takes
  // at real pace and what the solution is.
  puzzle.check = checkPuzzle(puzzle.grid, puzzle.start);
  return puzzle;
}

std::string sizeText(const Puzzle& puzzle) {
  return std::to_string(puzzle.grid.colCount()) + " x " + std::to_string(puzzle.grid.rowCount());
}

// The cost of one feedback call (drawing, presenting, and a pause of length 0) as the search
// makes them, on the board of this puzzle.
void measureFeedbackCost(const Puzzle& puzzle) {
  PuzzleDisplay display(atPauseScale(0), benchPanel);
  display.drawBoard(puzzle.grid);
  display.setPhase(RunPhase::SEARCHING);
  TimedFeedback timed{display, MAX_COST_SAMPLES, {}, {}, {}, {}};
  kit::Stack<coord> path;
  try {
    solvePuzzle(timed, puzzle.grid, NUMERAL_SEQUENCE, puzzle.start, path);
  } catch (const SearchStopped&) {
  }
  if (timed.all.empty()) {
    printRow(puzzle.label, "feedback call, scale 0", "no feedback calls", "", "");
    return;
  }
  const double p90 = percentile(timed.all, 0.9);
  printRow(puzzle.label,
           "feedback call, scale 0: p50 / p90 (n=" + std::to_string(timed.all.size()) + ")",
           fixed(percentile(timed.all, 0.5), 3) + " / " + fixed(p90, 3) + " ms",
           "p90 <= " + fixed(FEEDBACK_P90_TARGET_MS, 1) + " ms",
           verdict(p90 <= FEEDBACK_P90_TARGET_MS));
  std::string byKind = "p90 by call:";
  const std::pair<const char*, const std::vector<double>*> kinds[] = {
      {"markOnPath", &timed.marks},
      {"markDeadEnd", &timed.deadEnds},
      {"unmarkCell", &timed.unmarks}};
  for (const auto& [name, samples] : kinds) {
    if (samples->empty())
      continue;
    byKind += std::string(" ") + name + " " + fixed(percentile(*samples, 0.9), 3);
  }
  printNote(byKind + " ms; max of all " + fixed(maximum(timed.all), 3) + " ms");
  if (static_cast<long>(timed.all.size()) < puzzle.check.feedbackCalls) {
    printNote("(the first " + std::to_string(timed.all.size()) + " of the search's " +
              std::to_string(puzzle.check.feedbackCalls) + " feedback calls)");
  }
  // The title is sent at most ten times a second, so few of the calls above carry one: its
  // own cost, title after title, on this window. The pause after a title takes its time in,
  // so what it costs shows in the whole run's figure only if it outlasts a pause.
  std::vector<double> titles;
  for (int i = 0; i < TITLE_SAMPLES; i++) {
    const std::string title = "Quillo - searching - walk " + std::to_string(i % 184) + "/183, " +
                              std::to_string(i) + " cells entered, " + std::to_string(i / 3) +
                              " dead ends";
    const auto start = Clock::now();
    display.setTitle(title);
    titles.push_back(millisecondsBetween(start, Clock::now()));
  }
  const double titleP90 = percentile(titles, 0.9);
  printRow(puzzle.label, "title update alone: p50 / p90 (n=" + std::to_string(TITLE_SAMPLES) + ")",
           fixed(percentile(titles, 0.5), 3) + " / " + fixed(titleP90, 3) + " ms",
           "p90 < " + fixed(SEARCH_STEP_MS, 0) + " ms (a pause)",
           verdict(titleP90 < SEARCH_STEP_MS));
  printNote("max " + fixed(maximum(titles), 3) + " ms; taken off the pause that follows it");
}

// How much later than asked 20 ms pauses end, each after a one-cell change on the board as a
// feedback call makes it. Only the pause itself is timed; its present is included.
void measurePauseOvershoot(const Puzzle& puzzle) {
  PuzzleDisplay display(atPauseScale(1), benchPanel);
  display.drawBoard(puzzle.grid);
  const int rows = puzzle.grid.rowCount();
  const int cols = puzzle.grid.colCount();
  std::vector<double> overshoots;
  overshoots.reserve(OVERSHOOT_PAUSES);
  for (int i = 0; i < OVERSHOOT_PAUSES; i++) {
    const coord cell{(i / cols) % rows, i % cols};
    display.drawCell(cell, i % 2 == 0 ? PATH_HEAD_COLOR : DEAD_END_COLOR);
    const auto start = Clock::now();
    display.pause(SEARCH_STEP_MS);
    overshoots.push_back(millisecondsBetween(start, Clock::now()) - SEARCH_STEP_MS);
  }
  const double median = percentile(overshoots, 0.5);
  printRow(puzzle.label,
           "pause 20 ms overshoot: median / max (n=" + std::to_string(OVERSHOOT_PAUSES) + ")",
           fixed(median, 3) + " / " + fixed(maximum(overshoots), 3) + " ms",
           "median <= " + fixed(OVERSHOOT_MEDIAN_TARGET_MS, 1) + " ms",
           verdict(median <= OVERSHOOT_MEDIAN_TARGET_MS));
  printNote("shortest pause " + fixed(minimum(overshoots), 3) + " ms from 20 ms (" +
            (minimum(overshoots) >= 0 ? "none" : "some") + " ended early); p90 " +
            fixed(percentile(overshoots, 0.9), 3) + " ms");
}

// A whole run as the main routine makes it after the click (its own show), at real pace, timed
// from the start of the search to the end of the playback, against the sum of the pauses it
// made.
// If the search alone would last more than maxSearchSeconds, only its first calls are made
// and the playback follows them (from the solution found beforehand).
void measureWholeRun(const Puzzle& puzzle, double maxSearchSeconds) {
  const auto searchCap = static_cast<long>(maxSearchSeconds * 1000 / SEARCH_STEP_MS);
  const bool capped = puzzle.check.feedbackCalls > searchCap;

  PuzzleDisplay display(atPauseScale(1), benchPanel);
  display.drawBoard(puzzle.grid);
  // The program echoes each played-back character to an unbuffered console; /dev/null stands in.
  std::ofstream console;
  console.rdbuf()->pubsetbuf(nullptr, 0);
  console.open("/dev/null");
  if (!console)
    kit::raiseError("cannot open /dev/null");

  LimitedFeedback feedback{display, capped ? searchCap : puzzle.check.feedbackCalls + 1};
  Clock::time_point searched;
  // The program's own show, but for the search: counted, and cut short past the cap, after
  // which the playback follows from the walk found beforehand.
  const ShowSearch search = [&](kit::Stack<coord>& path) {
    bool found = false;
    try {
      found = solvePuzzle(feedback, puzzle.grid, NUMERAL_SEQUENCE, puzzle.start, path);
    } catch (const SearchStopped&) {
      found = puzzle.check.solvable;
      while (!path.isEmpty())
        path.pop();
      for (auto cell = puzzle.check.walk.rbegin(); cell != puzzle.check.walk.rend(); ++cell)
        path.push(*cell);
    }
    searched = Clock::now();
    return found;
  };
  const auto start = Clock::now();
  const bool found = runShow(display, puzzle.grid, puzzle.start, console, search);
  const auto end = Clock::now();
  const long playbackSteps = found ? display.showState().playbackSteps : 0;

  const double searchPausesMs = static_cast<double>(feedback.calls) * SEARCH_STEP_MS;
  const auto pausesMs =
      static_cast<double>(showMillisecondsFor(feedback.calls, found, playbackSteps));
  const double wallMs = millisecondsBetween(start, end);
  if (pausesMs <= 0) {
    printRow(puzzle.label, "whole run, scale 1: wall / sum of pauses",
             "no pauses (the start cell fails)", "", "");
    return;
  }
  const double ratio = wallMs / pausesMs;
  printRow(
      puzzle.label, "whole run, scale 1: wall / sum of pauses",
      fixed(wallMs / 1000, 2) + " s / " + fixed(pausesMs / 1000, 2) + " s = " + fixed(ratio, 4),
      "<= " + fixed(RUN_RATIO_TARGET, 3), verdict(ratio <= RUN_RATIO_TARGET));
  const double searchMs = millisecondsBetween(start, searched);
  printNote("search " + std::to_string(feedback.calls) + " calls: " + fixed(searchMs / 1000, 2) +
            " s / " + fixed(searchPausesMs / 1000, 2) +
            " s = " + fixed(searchMs / searchPausesMs, 4) +
            (found ? "; pause, redraw and playback of " + std::to_string(playbackSteps) +
                         " cells: " + fixed(millisecondsBetween(searched, end) / 1000, 2) +
                         " s / " + fixed((pausesMs - searchPausesMs) / 1000, 2) + " s = " +
                         fixed(millisecondsBetween(searched, end) / (pausesMs - searchPausesMs), 4)
                   : "; no solution, so no playback"));
  if (capped) {
    printNote("search capped: the first " + std::to_string(searchCap) + " of its " +
              std::to_string(puzzle.check.feedbackCalls) + " feedback calls (" +
              fixed(static_cast<double>(puzzle.check.feedbackCalls) * SEARCH_STEP_MS / 1000, 1) +
              " s at real pace), then the playback");
  }
}

// The search alone at a pause scale below 1, timed as in the whole run above, against the
// time its pauses take at scale 1: at 0.1 it should take a tenth of that, and at 0.01 no less
// than a hundredth (each 20 ms pause 0.2 ms, none of them lost; the drawing adds to it). The
// search is cut after about maxWallSeconds at the scale.
void measureScaledSearch(const Puzzle& puzzle, double scale, double maxWallSeconds) {
  const auto cap = static_cast<long>(maxWallSeconds * 1000 / (SEARCH_STEP_MS * scale));
  const long calls = std::min(cap, puzzle.check.feedbackCalls);
  const std::string figure =
      "search at scale " + fixed(scale, scale < 0.1 ? 2 : 1) + ": wall / pauses at 1";
  if (calls == 0) {
    printRow(puzzle.label, figure, "no pauses (the start cell fails)", "", "");
    return;
  }
  PuzzleDisplay display(atPauseScale(scale));
  display.drawBoard(puzzle.grid);
  display.setPhase(RunPhase::SEARCHING);
  LimitedFeedback feedback{display, calls};
  kit::Stack<coord> path;
  const auto start = Clock::now();
  try {
    solvePuzzle(feedback, puzzle.grid, NUMERAL_SEQUENCE, puzzle.start, path);
  } catch (const SearchStopped&) {
  }
  const double wallMs = millisecondsBetween(start, Clock::now());
  const double specifiedMs = static_cast<double>(feedback.calls) * SEARCH_STEP_MS;
  const double share = wallMs / specifiedMs;
  // Within 5 % of the scale at 0.1; at least the scale below that, where a feedback call's
  // drawing is a good part of a pause.
  const bool within = scale >= 0.1 ? std::abs(share / scale - 1) <= 0.05 : share >= scale;
  const std::string target =
      scale >= 0.1 ? fixed(100 * scale * 0.95, 1) + " to " + fixed(100 * scale * 1.05, 1) + " %"
                   : ">= " + fixed(100 * scale, 0) + " %";
  printRow(puzzle.label, figure,
           fixed(wallMs / 1000, 3) + " s / " + fixed(specifiedMs / 1000, 1) +
               " s = " + fixed(100 * share, 2) + " %",
           target, verdict(within));
  printNote(std::to_string(feedback.calls) + " feedback calls of " +
            std::to_string(puzzle.check.feedbackCalls) + ", each pause " +
            fixed(SEARCH_STEP_MS * scale * 1000, 0) + " us");
}

// The panel's drawing for one step, as the board window draws it: the state at the step worked
// out from the explainer's nearest checkpoint, and the panel painted, at steps of the whole
// search chosen at random.
void measurePanelDrawing(const Puzzle& puzzle) {
  PuzzleDisplay display(atPauseScale(0), true);
  display.drawBoard(puzzle.grid);
  display.setPhase(RunPhase::SEARCHING);
  LimitedFeedback feedback{display, std::min(puzzle.check.feedbackCalls, 200000L) + 1};
  kit::Stack<coord> path;
  try {
    solvePuzzle(feedback, puzzle.grid, NUMERAL_SEQUENCE, puzzle.start, path);
  } catch (const SearchStopped&) {
  }
  const SearchExplainer& explainer = display.explainer();
  if (explainer.reached() == 0) {
    printRow(puzzle.label, "panel drawing, one step", "no steps", "", "");
    return;
  }
  std::mt19937 random(1);
  std::vector<double> samples;
  for (int i = 0; i < PANEL_SAMPLES; i++) {
    const long step =
        1 + static_cast<long>(random() % static_cast<std::uint32_t>(explainer.reached()));
    const auto start = Clock::now();
    drawInspectorPanel(display, WINDOW_SIZE, WINDOW_SIZE, {&explainer, explainer.at(step), true});
    samples.push_back(millisecondsBetween(start, Clock::now()));
  }
  const double p90 = percentile(samples, 0.9);
  printRow(puzzle.label,
           "panel drawing, one step: p50 / p90 (n=" + std::to_string(PANEL_SAMPLES) + ")",
           fixed(percentile(samples, 0.5), 3) + " / " + fixed(p90, 3) + " ms",
           "p90 <= " + fixed(PANEL_P90_TARGET_MS, 1) + " ms", verdict(p90 <= PANEL_P90_TARGET_MS));
}

int run(int argc, char** argv) {
  const char* const usage =
      "usage: quillo_bench PUZZLE_FILE LABEL [--max-search-seconds S] "
      "[--only cost|pauses|run|scaled|panel] [--zoom Z] [--panel yes]\n";
  if (argc < 3) {
    std::cerr << usage;
    return 2;
  }
  double maxSearchSeconds = 60;
  std::string only;
  for (int i = 3; i < argc; i += 2) {
    const std::string option = argv[i];
    if (i + 1 >= argc) {
      std::cerr << usage;
      return 2;
    }
    if (option == "--max-search-seconds") {
      char* end = nullptr;
      maxSearchSeconds = std::strtod(argv[i + 1], &end);
      if (*end != '\0' || !(maxSearchSeconds >= 0)) {
        std::cerr << usage;
        return 2;
      }
    } else if (option == "--zoom") {
      char* end = nullptr;
      benchZoom = std::strtod(argv[i + 1], &end);
      if (*end != '\0' || !(benchZoom >= 1 && benchZoom <= 4)) {
        std::cerr << usage;
        return 2;
      }
    } else if (option == "--panel") {
      if (std::string(argv[i + 1]) != "yes") {
        std::cerr << usage;
        return 2;
      }
      benchPanel = true;
    } else if (option == "--only") {
      only = argv[i + 1];
      if (only != "cost" && only != "pauses" && only != "run" && only != "scaled" &&
          only != "panel") {
        std::cerr << usage;
        return 2;
      }
    } else {
      std::cerr << usage;
      return 2;
    }
  }
  const Puzzle puzzle = loadPuzzle(argv[1], zoomed(argv[2]));
  printNote(puzzle.label + ": " + argv[1] + ", " + sizeText(puzzle) + ", " +
            (puzzle.check.solvable ? "solvable" : "not solvable") + ", " +
            std::to_string(puzzle.check.feedbackCalls) + " feedback calls in a whole search");
  if (only.empty() || only == "cost")
    measureFeedbackCost(puzzle);
  if (only.empty() || only == "pauses")
    measurePauseOvershoot(puzzle);
  if (only.empty() || only == "run")
    measureWholeRun(puzzle, maxSearchSeconds);
  if (only == "panel")
    measurePanelDrawing(puzzle);
  if (only.empty() || only == "scaled") {
    for (const double scale : {0.1, 0.01})
      measureScaledSearch(puzzle, scale, 5);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const kit::ErrorException& error) {
    std::cerr << "quillo_bench: " << error.message() << "\n";
  } catch (const kit::WindowClosed&) {
    std::cerr << "quillo_bench: the window was closed\n";
  }
  return 1;
}
