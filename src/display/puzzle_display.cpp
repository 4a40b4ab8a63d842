// The board window: the board's layout and look, the search's colours on single cells, the
// solution's playback, and the keys and title bar for watching them.
#include "display/puzzle_display.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "kit/error.h"
#include "search/path_search.h"

const std::string PATH_HEAD_COLOR = "#2222aa";
const std::string PATH_COLOR = "#ccccff";
const std::string DEAD_END_COLOR = "#ff4444";
const std::string PLAYBACK_HEAD_COLOR = "#44aa44";
const std::string PLAYBACK_TRAIL_COLOR = "#ccffcc";

namespace {

const std::string WHITE = "White";
const std::string GRAY = "Gray";
const std::string BLACK = "Black";

bool isBlank(char ch) {
  return ch == ' ';
}

// The title changes at most this often while the figures run on.
constexpr auto TITLE_INTERVAL = std::chrono::milliseconds(100);

// Between the parts of a title: the program, the phase, and what there is to say about it.
// Plain ASCII: a title bar shows it whatever the locale the program runs in (on X11, SDL
// passes the title through the locale's encoding, which is ASCII in the C locale).
const std::string TITLE_DASH = " - ";
const std::string TITLE_COMMA = ", ";

const char* phaseName(RunPhase phase) {
  switch (phase) {
    case RunPhase::STARTING:
      return "";
    case RunPhase::WAITING_FOR_CLICK:
      return "waiting for a click";
    case RunPhase::SEARCHING:
      return "searching";
    case RunPhase::SOLVED:
      return "solved";
    case RunPhase::NO_SOLUTION:
      return "no solution";
    case RunPhase::PLAYING_BACK:
      return "playing back";
  }
  return "";
}

// "1 dead end", "2 dead ends".
std::string counted(long count, const std::string& singular, const std::string& plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// The phase of the run a step of the show belongs to.
RunPhase phaseOf(ShowStep kind) {
  switch (kind) {
    case ShowStep::ENTERED:
    case ShowStep::DEAD_END:
    case ShowStep::UNMARKED:
      return RunPhase::SEARCHING;
    case ShowStep::SOLVED:
    case ShowStep::CLEAN_BOARD:
      return RunPhase::SOLVED;
    case ShowStep::PLAYBACK:
      return RunPhase::PLAYING_BACK;
  }
  return RunPhase::SEARCHING;
}

// The pause a step of the show is shown for, as the forward run paused after it. The clean
// board has none: the playback's first step is drawn over it at once.
long pauseOf(ShowStep kind) {
  switch (kind) {
    case ShowStep::ENTERED:
    case ShowStep::DEAD_END:
    case ShowStep::UNMARKED:
      return SEARCH_STEP_MS;
    case ShowStep::SOLVED:
      return SOLVED_PAUSE_MS;
    case ShowStep::CLEAN_BOARD:
      return 0;
    case ShowStep::PLAYBACK:
      return PLAYBACK_STEP_MS;
  }
  return 0;
}

// "2x speed", "1/8x speed".
std::string speedText(int exponent) {
  const std::string factor =
      exponent >= 0 ? std::to_string(1 << exponent) : "1/" + std::to_string(1 << -exponent);
  return factor + "x speed";
}

}  // namespace

PuzzleDisplay::PuzzleDisplay(const kit::WindowOptions& options)
    : kit::GraphicsWindow(WINDOW_SIZE, WINDOW_SIZE, options),
      titleBase(options.title),
      basePauseScale(options.pauseScale),
      shownTitle(options.title),
      titleSentAt(now()) {
  setKeyHandler([this](kit::Key key) { handleKey(key); });
  setStepHandler([this](long step) { goToStep(step); });
}

void PuzzleDisplay::setPhase(RunPhase phase) {
  phase_ = phase;
  if (phase == RunPhase::SEARCHING) {
    searchCounts = CountingDisplay{};
    openTimeline();
  }
  if (phase == RunPhase::PLAYING_BACK)
    playbackSteps = 0;
  // A phase that goes in steps is named together with its first step's figures, so that its
  // first title is not one step behind from the start.
  if (phase == RunPhase::SEARCHING || phase == RunPhase::PLAYING_BACK)
    titleDue = true;
  else
    refreshTitle(true);
}

std::string PuzzleDisplay::titleText() const {
  if (phase_ == RunPhase::STARTING)
    return titleBase;
  RunPhase phase = phase_;
  long walk = pathCells.size();
  long entered = searchCounts.cellsEntered();
  long deadEnds = searchCounts.deadEnds();
  long played = playbackSteps;
  // Once the board has been taken back, the title names the step it shows, and a step behind
  // the furthest is described by its own figures.
  const bool namesStep = timelineUsed && showing();
  if (namesStep && timeline.position() < timeline.reached()) {
    const ShowCounts counts = timeline.countsAt(timeline.position());
    phase = phaseOf(timeline.kind(timeline.position()));
    walk = counts.entered - counts.unmarked;
    entered = counts.entered;
    deadEnds = counts.deadEnds;
    played = counts.played;
  }
  const long target = static_cast<long>(NUMERAL_SEQUENCE.size());
  std::vector<std::string> details;
  switch (phase) {
    case RunPhase::SEARCHING:
      details.push_back("walk " + std::to_string(walk) + "/" + std::to_string(target));
      [[fallthrough]];
    case RunPhase::SOLVED:
    case RunPhase::NO_SOLUTION:
      details.push_back(counted(entered, "cell entered", "cells entered"));
      details.push_back(counted(deadEnds, "dead end", "dead ends"));
      break;
    case RunPhase::PLAYING_BACK:
      details.push_back("step " + std::to_string(played) + "/" + std::to_string(target));
      break;
    default:
      break;
  }
  if (speedExponent_ != 0)
    details.push_back(speedText(speedExponent_));
  if (isPaused() && !namesStep)
    details.push_back("paused");
  std::string title = titleBase + TITLE_DASH + phaseName(phase);
  if (namesStep) {
    title += TITLE_DASH + "step " + std::to_string(timeline.position()) + " of " +
             std::to_string(timeline.reached()) + " so far";
  }
  for (std::size_t i = 0; i < details.size(); i++)
    title += (i == 0 ? TITLE_DASH : TITLE_COMMA) + details[i];
  if (isPaused() && namesStep)
    title += TITLE_DASH + "paused";
  return title;
}

void PuzzleDisplay::refreshTitle(bool atOnce) {
  const kit::Clock::time_point at = now();
  // Stepped while paused, the run goes at the user's pace: each step is named.
  if (!atOnce && !titleDue && !isPaused() && at - titleSentAt < TITLE_INTERVAL)
    return;
  titleDue = false;
  std::string title = titleText();
  if (title == shownTitle)
    return;
  setTitle(title);
  shownTitle = std::move(title);
  titleSentAt = at;
}

void PuzzleDisplay::handleKey(kit::Key key) {
  switch (key) {
    case kit::Key::ESCAPE:
    case kit::Key::Q:
      // Ends the run exactly as closing the window does.
      throw kit::WindowClosed{};
    case kit::Key::SPACE:
      // Only a click starts the search: until then there is nothing to pause.
      if (phase_ == RunPhase::STARTING || phase_ == RunPhase::WAITING_FOR_CLICK)
        return;
      runToDeadEnd = false;
      setPaused(!isPaused());
      refreshTitle(true);
      return;
    case kit::Key::RIGHT:
    case kit::Key::PERIOD:
      stepForward();
      return;
    case kit::Key::LEFT:
    case kit::Key::COMMA:
      goToStep(timeline.position() - 1);
      return;
    case kit::Key::PAGE_UP:
      goToStep(std::max(timeline.previousDeadEnd(timeline.position()), 1L));
      return;
    case kit::Key::PAGE_DOWN:
      pageDown();
      return;
    case kit::Key::HOME:
      goToStep(1);
      return;
    case kit::Key::END:
      goToStep(timeline.reached());
      return;
    case kit::Key::PLUS:
    case kit::Key::EQUALS:
      changeSpeed(speedExponent_ + 1);
      return;
    case kit::Key::MINUS:
      changeSpeed(speedExponent_ - 1);
      return;
    case kit::Key::ZERO:
      changeSpeed(0);
      return;
    case kit::Key::ENTER:
      // Enter starts the search as the click does, for whoever has no mouse; later it means
      // nothing.
      if (phase_ == RunPhase::WAITING_FOR_CLICK)
        endClickWait();
      return;
    case kit::Key::OTHER:
      return;
  }
}

void PuzzleDisplay::goToStep(long step) {
  if (!showing())
    return;
  runToDeadEnd = false;
  // Also drops the steps still asked of the pause: the board is where the user now wants it.
  setPaused(true);
  moveBoardTo(step, true);
}

void PuzzleDisplay::stepForward() {
  if (!showing()) {
    step();
    return;
  }
  runToDeadEnd = false;
  if (timeline.position() < timeline.reached()) {
    goToStep(timeline.position() + 1);
    return;
  }
  // At the furthest step the run itself goes one step on, and then holds.
  if (!isPaused()) {
    setPaused(true);
    step();
    refreshTitle(true);
    return;
  }
  step();
}

void PuzzleDisplay::pageDown() {
  if (!showing())
    return;
  const long next = timeline.nextDeadEnd(timeline.position());
  if (next != 0 || timeline.position() < timeline.reached() || phase_ != RunPhase::SEARCHING) {
    goToStep(next != 0 ? next : timeline.reached());
    return;
  }
  // No dead end reached yet lies ahead: the search goes on until it meets one (or its end).
  runToDeadEnd = true;
  setPaused(false);
  refreshTitle(true);
}

void PuzzleDisplay::changeSpeed(int exponent) {
  exponent = std::clamp(exponent, MIN_SPEED_EXPONENT, MAX_SPEED_EXPONENT);
  if (exponent == speedExponent_)
    return;
  speedExponent_ = exponent;
  // Powers of two: the scale is exact, and back at 0 it is the one the window opened with.
  setPauseScale(std::ldexp(basePauseScale, -exponent));
  refreshTitle(true);
}

void PuzzleDisplay::drawBoard(const kit::Grid<char>& grid) {
  // During the show, the board redrawn clean for the playback is one of its steps; another
  // board is another show, which the timeline cannot take back to.
  const bool showGoesOn = timeline.isOpen() && grid == board;
  if (timeline.isOpen() && !showGoesOn)
    timeline.close();
  erase();
  board = grid;
  pathCells.clear();
  trail.clear();
  // drawBoard's look is drawCell's in white.
  cellColors.assign(static_cast<std::size_t>(grid.rowCount()) * grid.colCount(), WHITE);

  const int rows = grid.rowCount();
  const int cols = grid.colCount();
  if (cols == 0) {
    // Nothing to lay out: the cell size would be a division by zero.
    cellSize = xOffset = yOffset = 0;
    return;
  }
  // The width alone sets the cell size; the board is centred vertically, and a board taller
  // than it is wide overflows the top and bottom of the window.
  cellSize = (WINDOW_SIZE - 2 * BOARD_MARGIN) / cols;
  xOffset = (WINDOW_SIZE - cols * cellSize) / 2;
  yOffset = (WINDOW_SIZE - rows * cellSize) / 2;
  setFont("Courier-Bold-" + std::to_string(static_cast<int>(FONT_SCALE * cellSize)));

  const double side = cellSize - 2 * CELL_INSET;
  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < cols; c++) {
      const coord cell{r, c};
      drawFilledBox(cellLeft(cell) + CELL_INSET, cellTop(cell) + CELL_INSET, side, side, WHITE,
                    GRAY);
      drawCellChar(cell, grid.get(r, c));
    }
  }
  if (showGoesOn) {
    timeline.noteCleared();
    // Not paused, the forward run goes straight on to the playback, as it always has; paused,
    // the step holds like any other.
    if (isPaused()) {
      endStep(ShowStep::CLEAN_BOARD, 0);
    } else {
      timeline.endStep(ShowStep::CLEAN_BOARD);
      sendStepPosition();
    }
  }
}

void PuzzleDisplay::drawCell(const coord& cell, const std::string& color) {
  paintCell(cell, color);
  if (timeline.isOpen())
    noteDrawn(cell, color);
}

void PuzzleDisplay::paintCell(const coord& cell, const std::string& color) {
  const char ch = board[cell.row][cell.col];
  std::string& shown = cellColors[static_cast<std::size_t>(cell.row) * board.colCount() + cell.col];
  shown.clear();  // unknown, should the colour be refused part way
  const double left = cellLeft(cell);
  const double top = cellTop(cell);
  // The character reaches past the inner box on all but the largest cells, and text is
  // blended over what lies beneath it: drawn again over its own earlier image it would come
  // out darker. So the cell's whole square first gets back the white it had before the board
  // was drawn, and every later step paints on the same ground as drawBoard's did.
  setColor(WHITE);
  fillRectangle(left, top, cellSize, cellSize);
  const double inner = 4 * CELL_INSET;
  drawFilledBox(left + inner, top + inner, cellSize - 2 * inner, cellSize - 2 * inner, color,
                color);
  const double side = cellSize - 2 * CELL_INSET;
  drawOutlinedBox(left + CELL_INSET, top + CELL_INSET, side, side, GRAY);
  drawCellChar(cell, ch);
  shown = color;
}

void PuzzleDisplay::markOnPath(const coord& cell) {
  if (!pathCells.isEmpty())
    drawCell(pathCells[pathCells.size() - 1], PATH_COLOR);
  pathCells.add(cell);
  drawCell(cell, PATH_HEAD_COLOR);
  searchCounts.markOnPath(cell);
  endStep(ShowStep::ENTERED, SEARCH_STEP_MS);
}

void PuzzleDisplay::markDeadEnd(const coord& cell) {
  drawCell(cell, DEAD_END_COLOR);
  searchCounts.markDeadEnd(cell);
  endStep(ShowStep::DEAD_END, SEARCH_STEP_MS);
}

void PuzzleDisplay::unmarkCell(const coord& cell) {
  drawCell(cell, WHITE);
  pathCells.remove(pathCells.size() - 1);
  redrawPath();
  searchCounts.unmarkCell(cell);
  endStep(ShowStep::UNMARKED, SEARCH_STEP_MS);
}

void PuzzleDisplay::redrawPath() {
  // The whole walk, head included, so that a cell just painted white but used earlier in
  // the walk gets its colour back. A cell's square shows nothing but its own last drawCell,
  // and drawing it again the same gives the same pixels: a cell that already shows the walk's
  // colour is left as it is, which keeps a long walk's retreat cheap on a zoomed window.
  for (int i = 0; i < pathCells.size(); i++) {
    const coord& cell = pathCells[i];
    if (cellColors[static_cast<std::size_t>(cell.row) * board.colCount() + cell.col] != PATH_COLOR)
      drawCell(cell, PATH_COLOR);
  }
}

void PuzzleDisplay::showSolutionStep(const coord& cell) {
  const bool blank = isBlank(board[cell.row][cell.col]);
  if (blank) {
    // A blank ends the numeral before it: its letters return to white together.
    for (const coord& letter : trail)
      drawCell(letter, WHITE);
    trail.clear();
  }
  drawCell(cell, PLAYBACK_HEAD_COLOR);
  playbackSteps++;
  // The last step is the run's final state: it is named whatever the age of the title before,
  // so that the title bar does not stay a few steps short of the end on a fast show.
  if (playbackSteps == static_cast<long>(NUMERAL_SEQUENCE.size()))
    titleDue = true;
  endStep(ShowStep::PLAYBACK, PLAYBACK_STEP_MS);
  if (blank) {
    drawCell(cell, WHITE);
  } else {
    trail.add(cell);
    drawCell(cell, PLAYBACK_TRAIL_COLOR);
  }
}

void PuzzleDisplay::pauseOnSolution() {
  endStep(ShowStep::SOLVED, SOLVED_PAUSE_MS);
}

void PuzzleDisplay::openTimeline() {
  palette.assign(1, WHITE);
  timelineUsed = false;
  runToDeadEnd = false;
  sentPosition = sentReached = 0;
  std::vector<ShowTimeline::Color> cells(cellColors.size(), 0);
  for (std::size_t i = 0; i < cellColors.size(); i++) {
    // A cell whose colour was refused part way shows nothing the timeline could give back.
    const int color = cellColors[i].empty() ? -1 : paletteIndex(cellColors[i]);
    if (color < 0) {
      timeline.close();
      return;
    }
    cells[i] = static_cast<ShowTimeline::Color>(color);
  }
  timeline.open(std::move(cells));
}

int PuzzleDisplay::paletteIndex(const std::string& color) {
  const auto known = std::find(palette.begin(), palette.end(), color);
  if (known != palette.end())
    return static_cast<int>(known - palette.begin());
  // More colours than a cell's byte can name.
  if (palette.size() > 255)
    return -1;
  palette.push_back(color);
  return static_cast<int>(palette.size()) - 1;
}

void PuzzleDisplay::noteDrawn(const coord& cell, const std::string& color) {
  const int index = paletteIndex(color);
  if (index < 0) {
    timeline.close();
    return;
  }
  timeline.noteCell(static_cast<std::size_t>(cell.row) * board.colCount() + cell.col,
                    static_cast<ShowTimeline::Color>(index));
}

void PuzzleDisplay::endStep(ShowStep kind, long milliseconds) {
  timeline.endStep(kind);
  if (timeline.isOpen()) {
    const long step = timeline.reached();
    if (kind == ShowStep::DEAD_END)
      markStep(step, kit::StepMark::DEAD_END);
    else if (kind == ShowStep::SOLVED)
      markStep(step, kit::StepMark::SOLUTION);
    if (runToDeadEnd && (kind == ShowStep::DEAD_END || kind == ShowStep::SOLVED)) {
      runToDeadEnd = false;
      setPaused(true);
    }
    sendStepPosition();
  }
  refreshTitle();
  pause(static_cast<double>(milliseconds));
  catchUp();
}

void PuzzleDisplay::catchUp() {
  // The board was taken back during the pause and the run let go on: the steps between are
  // shown again, each for its own pause, before the forward run takes up where it stood.
  while (timeline.isOpen() && timeline.position() < timeline.reached()) {
    moveBoardTo(timeline.position() + 1, false);
    pause(static_cast<double>(pauseOf(timeline.kind(timeline.position()))));
  }
}

void PuzzleDisplay::moveBoardTo(long step, bool atOnce) {
  step = std::clamp(step, 1L, timeline.reached());
  if (step != timeline.position()) {
    const int cols = board.colCount();
    timeline.moveTo(step, [this, cols](std::size_t cell, ShowTimeline::Color color) {
      paintCell({static_cast<int>(cell / cols), static_cast<int>(cell % cols)}, palette[color]);
    });
    if (timeline.position() < timeline.reached())
      timelineUsed = true;
    sendStepPosition();
  }
  refreshTitle(atOnce);
}

void PuzzleDisplay::sendStepPosition() {
  if (!showing() || (timeline.position() == sentPosition && timeline.reached() == sentReached)) {
    return;
  }
  sentPosition = timeline.position();
  sentReached = timeline.reached();
  showStepPosition(sentPosition, sentReached);
}

void PuzzleDisplay::drawOutlinedBox(double x, double y, double width, double height,
                                    const std::string& color) {
  setColor(color);
  outlineRectangle(x, y, width, height);
}

void PuzzleDisplay::drawFilledBox(double x, double y, double width, double height,
                                  const std::string& fillColor, const std::string& outlineColor) {
  setColor(fillColor);
  fillRectangle(x, y, width, height);
  setColor(outlineColor);
  outlineRectangle(x, y, width, height);
}

void PuzzleDisplay::drawCellChar(const coord& cell, char ch) {
  const double side = cellSize - 2 * CELL_INSET;
  const double cx = cellLeft(cell) + CELL_INSET + side / 2;
  const double cy = cellTop(cell) + CELL_INSET + side / 2;
  const std::string text(1, ch);
  const double x = cx - textWidth(text) / 2;
  // Centres the part of the character above the baseline on cy.
  const double y = cy + fontAscent() / 2;
  // On the smallest cells a character can be wider than its cell. Kept to its own square, it
  // never marks a neighbour, so each square shows its own cell alone and redrawing one cell
  // gives back exactly what the board showed there.
  setClip(cellLeft(cell), cellTop(cell), cellSize, cellSize);
  setColor(BLACK);
  drawText(text, x, y);
  clearClip();
}
