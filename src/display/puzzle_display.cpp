// The board window: the board's layout and look, the search's colours on single cells, the
// solution's playback, and the show's timeline as the forward run makes it.
#include "display/puzzle_display.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "display/inspector_panel.h"

const std::string WINDOW_TITLE = "Quillo";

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

// The options, with the window named.
kit::WindowOptions named(kit::WindowOptions options) {
  if (options.title.empty())
    options.title = WINDOW_TITLE;
  return options;
}

}  // namespace

PuzzleDisplay::PuzzleDisplay(const kit::WindowOptions& options, bool panelOpen)
    : kit::GraphicsWindow(WINDOW_SIZE + (panelOpen ? PANEL_WIDTH : 0), WINDOW_SIZE, named(options)),
      panelOpen_(panelOpen),
      title(*this, show, named(options).title),
      controls(*this, show,
               {[this](std::size_t cell, ShowTimeline::Color color) {
                  const int cols = board.colCount();
                  paintCell({static_cast<int>(cell / cols), static_cast<int>(cell % cols)},
                            palette[color]);
                },
                [this](bool atOnce) { refreshTitle(atOnce); }, [this] { togglePanel(); },
                [this] { toggleMemoShading(); }}) {
  refreshPanel();
}

void PuzzleDisplay::setPhase(RunPhase phase) {
  show.phase = phase;
  if (phase == RunPhase::SEARCHING) {
    show.searchCounts = CountingDisplay{};
    openTimeline();
  }
  if (phase == RunPhase::PLAYING_BACK)
    show.playbackSteps = 0;
  // A phase that goes in steps is named together with its first step's figures, so that its
  // first title is not one step behind from the start.
  if (phase == RunPhase::SEARCHING || phase == RunPhase::PLAYING_BACK)
    title.setDue();
  else
    refreshTitle(true);
}

std::string PuzzleDisplay::titleText() const {
  return title.text(pathCells.size());
}

void PuzzleDisplay::refreshTitle(bool atOnce) {
  title.refresh(pathCells.size(), atOnce);
  refreshShading();
  refreshPanel();
}

bool PuzzleDisplay::explained() const {
  return explainer_.isOpen() && show.timeline.isOpen() &&
         explainer_.reached() == show.timeline.reached();
}

void PuzzleDisplay::noteCall(const coord& cell, int index, CallEvent event) {
  // The explainer follows the search from its first call, while the timeline keeps its steps.
  if (!explainer_.isOpen()) {
    if (!show.timeline.isOpen() || show.timeline.reached() != 0 ||
        show.phase != RunPhase::SEARCHING || index != 0)
      return;
    explainer_.open(board, cell);
  }
  explainer_.noteCall(cell, index, event);
}

void PuzzleDisplay::togglePanel() {
  const double width = panelOpen_ ? WINDOW_SIZE : WINDOW_SIZE + PANEL_WIDTH;
  if (!resize(width, WINDOW_SIZE))
    return;
  panelOpen_ = !panelOpen_;
  panelStep_ = -1;
  if (panelOpen_)
    refreshPanel();
  else
    showPanelText(false, memoShading_, "", true);
}

void PuzzleDisplay::setCrispPanelText(bool crisp) {
  crispPanel_ = crisp;
  panelStep_ = -1;
  refreshPanel();
}

void PuzzleDisplay::toggleMemoShading() {
  memoShading_ = !memoShading_;
  // Every shaded cell is repainted, with its shade or without it.
  const std::vector<std::uint8_t> was = std::move(shades_);
  shades_.assign(cellColors.size(), 0);
  shadesStep_ = 0;
  if (memoShading_) {
    refreshShading();
  } else {
    for (std::size_t i = 0; i < was.size() && i < cellColors.size(); i++) {
      if (was[i] != 0)
        repaintCell(i);
    }
  }
  panelStep_ = -1;
  if (panelOpen_)
    refreshPanel();
  else
    showPanelText(false, memoShading_, "", true);
}

void PuzzleDisplay::repaintCell(std::size_t index) {
  // A copy: painting forgets the cell's colour while it works.
  const std::string color = cellColors[index];
  if (color.empty())
    return;
  const int cols = board.colCount();
  paintCell({static_cast<int>(index) / cols, static_cast<int>(index) % cols}, color);
}

void PuzzleDisplay::refreshShading() {
  if (!memoShading_)
    return;
  const long step = explained() ? show.timeline.position() : 0;
  if (shades_.size() != cellColors.size()) {
    shades_.assign(cellColors.size(), 0);
    shadesStep_ = 0;
  }
  if (step == shadesStep_)
    return;
  const int cols = board.colCount();
  auto repaint = [&](std::size_t i) { repaintCell(i); };
  if (step == shadesStep_ + 1) {
    // The forward run, or a step forward: only a dead end adds to the memo.
    shadesStep_ = step;
    if (show.timeline.kind(step) != ShowStep::DEAD_END)
      return;
    const coord cell = explainer_.at(step).failed.cell;
    const std::size_t i = static_cast<std::size_t>(cell.row) * cols + cell.col;
    if (shades_[i] < 255)
      shades_[i]++;
    repaint(i);
    return;
  }
  const std::vector<std::uint8_t> want =
      step == 0 ? std::vector<std::uint8_t>(cellColors.size(), 0) : explainer_.deadCountsAt(step);
  shadesStep_ = step;
  for (std::size_t i = 0; i < want.size() && i < shades_.size(); i++) {
    const bool differs = memoShade(want[i]) != memoShade(shades_[i]);
    shades_[i] = want[i];
    if (differs)
      repaint(i);
  }
}

void PuzzleDisplay::refreshPanel() {
  if (!panelOpen_)
    return;
  const long step = explained() ? show.timeline.position() : 0;
  if (step == panelStep_)
    return;
  panelStep_ = step;
  drawOffThePause([this] { drawPanel(); });
}

void PuzzleDisplay::drawPanel() {
  PanelView view;
  if (explained()) {
    view.explainer = &explainer_;
    view.state = explainer_.at(show.timeline.position());
  }
  view.legend = memoShading_;
  view.crispText = crispPanel_;
  drawInspectorPanel(*this, WINDOW_SIZE, WINDOW_SIZE, view);
  // Told in words too, where the platform can: at once when the step was moved by hand.
  showPanelText(true, memoShading_, view.explainer ? ::explanationText(explainer_, view.state) : "",
                isPaused());
  // The board's text is measured and drawn in the board's font.
  if (!boardFont.empty())
    setFont(boardFont);
}

std::string PuzzleDisplay::explanationText() const {
  if (!explained())
    return "";
  return ::explanationText(explainer_, explainer_.at(show.timeline.position()));
}

void PuzzleDisplay::drawBoard(const kit::Grid<char>& grid) {
  // During the show, the board redrawn clean for the playback is one of its steps; another
  // board is another show, which the timeline cannot take back to.
  ShowTimeline& timeline = show.timeline;
  const bool showGoesOn = timeline.isOpen() && grid == board;
  if (timeline.isOpen() && !showGoesOn)
    timeline.close();
  if (!showGoesOn)
    explainer_.close();
  erase();
  // The erase took the panel too.
  panelStep_ = -1;
  shades_.clear();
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
  boardFont = "Courier-Bold-" + std::to_string(static_cast<int>(FONT_SCALE * cellSize));
  setFont(boardFont);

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
      explainer_.endStep(ShowStep::CLEAN_BOARD);
      controls.sendStepPosition();
    }
  }
  refreshShading();
  refreshPanel();
}

void PuzzleDisplay::drawCell(const coord& cell, const std::string& color) {
  paintCell(cell, color);
  if (show.timeline.isOpen())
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
  if (memoShading_ && !shades_.empty()) {
    // The ring around the inner box tells how many dead positions the memo holds here.
    const std::string& shade =
        memoShade(shades_[static_cast<std::size_t>(cell.row) * board.colCount() + cell.col]);
    if (!shade.empty()) {
      setColor(shade);
      fillRectangle(left + CELL_INSET, top + CELL_INSET, cellSize - 2 * CELL_INSET,
                    cellSize - 2 * CELL_INSET);
    }
  }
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
  show.searchCounts.markOnPath(cell);
  endStep(ShowStep::ENTERED, SEARCH_STEP_MS);
}

void PuzzleDisplay::markDeadEnd(const coord& cell) {
  drawCell(cell, DEAD_END_COLOR);
  show.searchCounts.markDeadEnd(cell);
  endStep(ShowStep::DEAD_END, SEARCH_STEP_MS);
}

void PuzzleDisplay::unmarkCell(const coord& cell) {
  drawCell(cell, WHITE);
  pathCells.remove(pathCells.size() - 1);
  redrawPath();
  show.searchCounts.unmarkCell(cell);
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
  show.playbackSteps++;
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
  ShowTimeline& timeline = show.timeline;
  palette.assign(1, WHITE);
  show.timelineUsed = false;
  controls.timelineOpened();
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
    show.timeline.close();
    return;
  }
  show.timeline.noteCell(static_cast<std::size_t>(cell.row) * board.colCount() + cell.col,
                         static_cast<ShowTimeline::Color>(index));
}

void PuzzleDisplay::endStep(ShowStep kind, long milliseconds) {
  show.timeline.endStep(kind);
  explainer_.endStep(kind);
  if (show.timeline.isOpen())
    controls.stepEnded(kind);
  refreshTitle();
  pause(static_cast<double>(milliseconds));
  controls.catchUp();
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
