// The show's timeline: the changes of every step, and moves along them.
#include "display/show_timeline.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Adds one step of the given kind to counts: the figures that endStep keeps as the show runs and
// countsAt works out again from the nearest checkpoint.
void count(ShowCounts& counts, ShowStep kind) {
  switch (kind) {
    case ShowStep::ENTERED:
      counts.entered++;
      break;
    case ShowStep::DEAD_END:
      counts.deadEnds++;
      break;
    case ShowStep::UNMARKED:
      counts.unmarked++;
      break;
    case ShowStep::PLAYBACK:
      counts.played++;
      break;
    case ShowStep::SOLVED:
    case ShowStep::CLEAN_BOARD:
      break;
  }
}

}  // namespace

void ShowTimeline::open(std::vector<Color> cells) {
  // Closing first resets counts_, position_ and every vector, so the new show inherits nothing
  // from an earlier one.
  close();
  open_ = true;
  shown_ = std::move(cells);
  // Sized from shown_, because cells has been moved from by now.
  touched_.assign(shown_.size(), 0);
  // The zero counts stand for step 0, so that checkpoints_[n] belongs to step n * CHECKPOINT.
  checkpoints_.push_back(counts_);
}

void ShowTimeline::close() {
  // Swapped out rather than cleared, so that a closed timeline holds no memory.
  *this = ShowTimeline{};
}

void ShowTimeline::change(std::size_t cell, Color color) {
  const Color before = shown_[cell];
  if (before == color)
    return;
  changeCells_.push_back(static_cast<std::uint32_t>(cell));
  // Both colours share 16 bits: going from 3 to 5 stores 3 * 256 + 5 = 773, from which undo takes
  // the high byte and redo the low one.
  changeColors_.push_back(static_cast<std::uint16_t>(before << 8 | color));
  shown_[cell] = color;
}

void ShowTimeline::noteCell(std::size_t cell, Color color) {
  if (!open_ || cell >= shown_.size())
    return;
  change(cell, color);
}

void ShowTimeline::noteCleared() {
  if (!open_)
    return;
  // Going through change logs just the cells that weren't already 0, which lets a step back
  // restore the marks.
  for (std::size_t cell = 0; cell < shown_.size(); cell++)
    change(cell, 0);
}

void ShowTimeline::endStep(ShowStep kind) {
  if (!open_)
    return;
  // Steps and changes are numbered in 32 bits; a show beyond that (years at the normal pace)
  // is no longer kept.
  constexpr std::size_t LIMIT = std::numeric_limits<std::uint32_t>::max();
  if (changeCells_.size() >= LIMIT || kinds_.size() >= LIMIT - 1) {
    close();
    return;
  }
  stepEnds_.push_back(static_cast<std::uint32_t>(changeCells_.size()));
  // reached() is the size of kinds_, so this must come before the dead end, the checkpoint and the
  // position below, which all use the new step's number.
  kinds_.push_back(kind);
  count(counts_, kind);
  if (kind == ShowStep::DEAD_END)
    deadEnds_.push_back(static_cast<std::uint32_t>(reached()));
  if (reached() % CHECKPOINT == 0)
    checkpoints_.push_back(counts_);
  position_ = reached();
}

ShowCounts ShowTimeline::countsAt(long step) const {
  step = std::clamp(step, 0L, reached());
  ShowCounts counts = checkpoints_.empty()
                          ? ShowCounts{}
                          : checkpoints_[static_cast<std::size_t>(step / CHECKPOINT)];
  // Step 2500 starts from checkpoint 2, taken at step 2048, and counts steps 2049 to 2500 on top.
  for (long s = step / CHECKPOINT * CHECKPOINT + 1; s <= step; s++)
    count(counts, kind(s));
  return counts;
}

long ShowTimeline::previousDeadEnd(long step) const {
  // Finds the first dead end at or after step, so the one before it is strictly earlier: with dead
  // ends at 4, 9 and 15, step 9 gives 4.
  const auto after = std::lower_bound(deadEnds_.begin(), deadEnds_.end(), step);
  return after == deadEnds_.begin() ? 0 : *(after - 1);
}

long ShowTimeline::nextDeadEnd(long step) const {
  const auto after = std::upper_bound(deadEnds_.begin(), deadEnds_.end(), step);
  return after == deadEnds_.end() ? 0 : *after;
}

// Must run before shown_[cell] is overwritten. Only the first touch in a move saves the colour, so
// moveTo compares against what the board really showed, however often the cell changes on the way.
void ShowTimeline::touch(std::size_t cell) {
  if (touched_[cell])
    return;
  touched_[cell] = 1;
  touchedCells_.push_back(static_cast<std::uint32_t>(cell));
  touchedBefore_.push_back(shown_[cell]);
}

void ShowTimeline::undo(std::size_t first, std::size_t last) {
  // Backwards, because a cell may change more than once in the range: after 0 to 1 to 2, undoing
  // must finish on 0, not 1. Counting i one above the index keeps the unsigned loop from wrapping
  // at first = 0.
  for (std::size_t i = last; i > first; i--) {
    const std::uint32_t cell = changeCells_[i - 1];
    touch(cell);
    shown_[cell] = static_cast<Color>(changeColors_[i - 1] >> 8);
  }
}

void ShowTimeline::redo(std::size_t first, std::size_t last) {
  for (std::size_t i = first; i < last; i++) {
    const std::uint32_t cell = changeCells_[i];
    touch(cell);
    shown_[cell] = static_cast<Color>(changeColors_[i] & 0xff);
  }
}

std::size_t ShowTimeline::memoryBytes() const {
  // Capacities rather than sizes, since a vector holds its spare room too.
  return shown_.capacity() * sizeof(Color) + changeCells_.capacity() * sizeof(std::uint32_t) +
         changeColors_.capacity() * sizeof(std::uint16_t) +
         stepEnds_.capacity() * sizeof(std::uint32_t) + kinds_.capacity() * sizeof(ShowStep) +
         deadEnds_.capacity() * sizeof(std::uint32_t) +
         checkpoints_.capacity() * sizeof(ShowCounts) + touched_.capacity() +
         touchedCells_.capacity() * sizeof(std::uint32_t) +
         touchedBefore_.capacity() * sizeof(Color);
}
