// The show's timeline: every step the board window has shown since the search began, each kept
// as the cells it recoloured, so that the board can be taken back to any step exactly and
// forward again. Each cell's square shows nothing but the colour the cell was last drawn in
// (see PuzzleDisplay::drawCell), so the picture at a step is its cells' colours, and going from
// one step to another repaints only the cells whose colours differ between the two.
//
// It is an undo log: for each step the changes it made (cell, colour before, colour after). A
// move undoes or redoes the steps between where the board stands and where it goes, on a map
// of the cells' colours, and then paints each cell that ended up different.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What a step of the show was.
enum class ShowStep : std::uint8_t {
  ENTERED,      // the search entered a cell
  DEAD_END,     // an entry failed: the cell flashes red
  UNMARKED,     // the failed cell is taken off the walk
  SOLVED,       // the pause on the walk found
  CLEAN_BOARD,  // the board redrawn plain for the playback
  PLAYBACK,     // one cell of the walk played back
};

// How many steps of each kind the show has made, up to and including a step.
struct ShowCounts {
  long entered = 0;
  long deadEnds = 0;
  long unmarked = 0;
  long played = 0;

  // The search's feedback calls.
  long calls() const { return entered + deadEnds + unmarked; }
};

class ShowTimeline {
 public:
  // A colour, as an index into the caller's own list of them.
  using Color = std::uint8_t;

  // Forgets every step and opens a new show, with the cells (row by row) in these colours.
  void open(std::vector<Color> cells);
  // Forgets every step; until the next open, nothing is noted.
  void close();
  bool isOpen() const { return open_; }

  // The forward run has drawn cell in color. Changes are held until the step they lead up to
  // ends; only the forward run notes them, so the board then stands at the furthest step.
  void noteCell(std::size_t cell, Color color);
  // The forward run has redrawn the whole board in colour 0.
  void noteCleared();
  // The board now shows the forward run's next step, of this kind.
  void endStep(ShowStep kind);

  // The steps so far, 1 to reached(); 0 before the first.
  long reached() const { return static_cast<long>(kinds_.size()); }
  // The step the board shows.
  long position() const { return position_; }
  ShowStep kind(long step) const { return kinds_[static_cast<std::size_t>(step - 1)]; }
  ShowCounts countsAt(long step) const;
  // The dead end nearest before step, or after it (up to reached()); 0 when there is none.
  long previousDeadEnd(long step) const;
  long nextDeadEnd(long step) const;

  // Takes the board to step (1 to reached()), calling paint(cell, color) once for every cell
  // whose colour there differs from what the board shows now. Changes of the forward run still
  // waiting for their step to end belong to the board at the furthest step: they are taken
  // off as the board goes back, and put on again as it comes back there.
  template <typename Paint>
  void moveTo(long step, Paint&& paint);

  // The bytes the timeline holds, its scratch space for moves included.
  std::size_t memoryBytes() const;

 private:
  // Counts are kept at every CHECKPOINT-th step, and counted on from there.
  static constexpr long CHECKPOINT = 1024;

  void change(std::size_t cell, Color color);
  // Undoes or redoes the changes from first to last, the last one first when undoing.
  void undo(std::size_t first, std::size_t last);
  void redo(std::size_t first, std::size_t last);
  void touch(std::size_t cell);
  std::size_t changesBefore(long step) const {
    return step == 0 ? 0 : stepEnds_[static_cast<std::size_t>(step - 1)];
  }

  bool open_ = false;
  std::vector<Color> shown_;                 // each cell's colour on the board, row by row
  std::vector<std::uint32_t> changeCells_;   // every change, in the order made
  std::vector<std::uint16_t> changeColors_;  // its colour before (high byte) and after
  std::vector<std::uint32_t> stepEnds_;      // for each step, the changes made up to its end
  std::vector<ShowStep> kinds_;
  std::vector<std::uint32_t> deadEnds_;  // the dead ends' steps, in order
  std::vector<ShowCounts> checkpoints_;
  ShowCounts counts_;  // at the furthest step
  long position_ = 0;
  // For a move: which cells it touched, and their colours before it.
  std::vector<std::uint8_t> touched_;
  std::vector<std::uint32_t> touchedCells_;
  std::vector<Color> touchedBefore_;
};

template <typename Paint>
void ShowTimeline::moveTo(long step, Paint&& paint) {
  if (step < 1 || step > reached() || step == position_)
    return;
  const std::size_t ended = changesBefore(reached());
  if (position_ == reached())
    undo(ended, changeCells_.size());
  if (step < position_)
    undo(changesBefore(step), changesBefore(position_));
  else
    redo(changesBefore(position_), changesBefore(step));
  position_ = step;
  if (position_ == reached())
    redo(ended, changeCells_.size());
  for (std::size_t i = 0; i < touchedCells_.size(); i++) {
    const std::uint32_t cell = touchedCells_[i];
    touched_[cell] = 0;
    if (shown_[cell] != touchedBefore_[i])
      paint(static_cast<std::size_t>(cell), shown_[cell]);
  }
  touchedCells_.clear();
  touchedBefore_.clear();
}
