// The search's state at every step of the show, and the panel's text for it.
#include "display/search_explainer.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Records a search as a stream of one-byte codes, rebuilds its state at any step reached and words
// that state for the panel. Each call noted is checked against the live state, appended and run
// through apply; ending a step fixes which calls belong to it. Looking a step up runs the same
// apply over the stored codes, so recording and replay follow one set of rules. The text functions
// further down work from the resulting Explanation plus the explainer's text and board. A search
// must be opened first, since calls and steps are ignored while closed. The names here are indexed
// by the number that is cast to Direction elsewhere, so the two orders must agree.
const char* const DIRECTION_NAMES[] = {"north", "east", "south", "west"};

// "1 call", "2 calls".
std::string counted(long count, const std::string& singular, const std::string& plural) {
  // Zero takes the plural too, as in "0 calls".
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::string cellText(const coord& cell) {
  // Appended piece by piece: GCC 12 warns falsely on "(" + std::to_string(...).
  std::string text = "(";
  text += std::to_string(cell.row);
  text += ", ";
  text += std::to_string(cell.col);
  text += ")";
  return text;
}

// A character as the panel names it: a letter as itself, the blank in words.
std::string charText(char ch) {
  if (ch == ' ')
    return "a blank";
  return std::string(1, ch);
}

// The numeral a position of the text belongs to, or for a blank the numeral after it.
std::string numeralAt(const std::string& text, int index) {
  // The index must lie inside the text. In "I II III", index 1 is a blank and gives "the blank
  // before II", while index 3 gives "II".
  const auto at = static_cast<std::size_t>(index);
  if (text[at] == ' ') {
    if (at + 1 >= text.size())
      return "the final blank";
    // With no later blank, find returns npos, and min turns that into the text's end.
    const std::size_t end = std::min(text.find(' ', at + 1), text.size());
    return "the blank before " + text.substr(at + 1, end - at - 1);
  }
  // For the first numeral rfind finds no blank and returns npos; adding 1 wraps it to 0, the start
  // of the text.
  const std::size_t begin = text.rfind(' ', at) + 1;
  const std::size_t end = text.find(' ', at);
  return text.substr(begin, (end == std::string::npos ? text.size() : end) - begin);
}

}  // namespace

void SearchExplainer::open(const kit::Grid<char>& grid, coord start, std::string text) {
  // The reset must come before any field is filled. The text is taken by value, so it survives
  // even if the caller passed this explainer's own text.
  close();
  open_ = true;
  rows_ = grid.rowCount();
  cols_ = grid.colCount();
  start_ = start;
  text_ = std::move(text);
  chars_.resize(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_));
  for (int r = 0; r < rows_; r++) {
    for (int c = 0; c < cols_; c++)
      chars_[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) +
             static_cast<std::size_t>(c)] = grid.get(r, c);
  }
  liveDead_.assign(chars_.size(), 0);
  // An empty checkpoint stands for step 0, so that step / CHECKPOINT indexes the list directly.
  checkpoints_.push_back({});
}

void SearchExplainer::close() {
  // Swapped out rather than cleared, so that a closed explainer holds no memory.
  *this = SearchExplainer{};
}

char SearchExplainer::charAt(const coord& cell) const {
  // Both coordinates are tested because a bad column can still give a valid index: on a board 4
  // wide, (1, -1) would read index 3, the last cell of row 0.
  if (cell.row < 0 || cell.row >= rows_ || cell.col < 0 || cell.col >= cols_)
    return ' ';
  return chars_[static_cast<std::size_t>(cell.row) * static_cast<std::size_t>(cols_) +
                static_cast<std::size_t>(cell.col)];
}

// Shared by recording and replay, so a change here alters both. It trusts the code it is given: a
// dead code needs a non-empty chain, which noteCall checks before storing one.
ExplainedCall SearchExplainer::apply(State& state, std::uint8_t code) const {
  if (code == C_DEAD || code == C_DEAD_FIRST) {
    const ExplainedFrame frame = state.chain.back();
    state.chain.pop_back();
    state.counts.deadEnds++;
    if (code == C_DEAD_FIRST)
      state.counts.deadCells++;
    // With the failed frame popped, the chain's size is the position that frame held.
    const int index = static_cast<int>(state.chain.size());
    int direction = -1;
    // The parent's count was raised when it called this cell, so the direction taken is one less.
    // The outermost frame has no parent and keeps -1.
    if (!state.chain.empty())
      direction = state.chain.back().calls - 1;
    // Kept in the state until the next failure, so that a later UNMARKED step can still name the
    // cell taken off.
    state.failed = {frame.cell, index, direction, CallEvent::DEAD};
    return state.failed;
  }
  ExplainedCall call;
  if (state.chain.empty()) {
    call.cell = start_;
  } else {
    ExplainedFrame& parent = state.chain.back();
    // The count before raising it is the direction: a parent that has made 2 calls now tries
    // direction 2, and its count becomes 3. Refused calls raise it as well, which is how the next
    // one moves on to another neighbour.
    call.direction = parent.calls;
    call.cell = adjacentCell(parent.cell, static_cast<Direction>(parent.calls));
    parent.calls++;
  }
  // Read before the ENTER case pushes its frame, so an entered cell's index equals its place in
  // the chain.
  call.index = static_cast<int>(state.chain.size());
  state.counts.calls++;
  switch (code) {
    case C_END:
      call.event = CallEvent::END;
      // No frame is pushed for the end of the text, so the chain stays exactly the walk that
      // spelled it.
      state.solved = true;
      break;
    case C_OUTSIDE:
      call.event = CallEvent::OUTSIDE;
      break;
    case C_LETTER:
      call.event = CallEvent::LETTER;
      break;
    case C_MEMO:
      call.event = CallEvent::MEMO;
      state.counts.memoHits++;
      break;
    default:
      call.event = CallEvent::ENTER;
      // The new frame starts with no calls made, so its first call will go in direction 0.
      state.chain.push_back({call.cell, 0});
      state.counts.entered++;
      break;
  }
  return call;
}

// Turns the event into a code, checks it against the live chain, then stores and applies it. A
// mismatch closes the explainer and drops the whole recording, because replay derives each cell
// from the codes before it and one wrong code would shift all that follow.
void SearchExplainer::noteCall(const coord& cell, int index, CallEvent event) {
  if (!open_)
    return;
  std::uint8_t code = C_END;
  switch (event) {
    case CallEvent::END:
      code = C_END;
      break;
    case CallEvent::OUTSIDE:
      code = C_OUTSIDE;
      break;
    case CallEvent::LETTER:
      code = C_LETTER;
      break;
    case CallEvent::MEMO:
      code = C_MEMO;
      break;
    case CallEvent::ENTER:
      code = C_ENTER;
      break;
    case CallEvent::DEAD:
      code = C_DEAD;
      break;
  }
  // The call must be the one the stream so far leads to; anything else is not this search.
  if (code == C_DEAD) {
    // A failure must be that of the innermost frame. The empty test comes first because back()
    // needs a frame to look at.
    if (live_.chain.empty() || live_.chain.back().cell != cell ||
        static_cast<int>(live_.chain.size()) - 1 != index) {
      close();
      return;
    }
    // The index is within the board because the cell matches a frame, and entries outside the
    // board are refused below.
    std::uint8_t& dead =
        liveDead_[static_cast<std::size_t>(cell.row) * static_cast<std::size_t>(cols_) +
                  static_cast<std::size_t>(cell.col)];
    // The first failure at a cell gets its own code, so replay can count distinct cells without a
    // table per cell.
    if (dead == 0)
      code = C_DEAD_FIRST;
    // Held at 255: wrapping to 0 would make the next failure look like the cell's first.
    if (dead < std::numeric_limits<std::uint8_t>::max())
      dead++;
    // One entry is added per failure, in stream order, so the first n entries are what the memo
    // held after n dead ends.
    deadCells_.push_back(static_cast<std::uint32_t>(cell.row) * static_cast<std::uint32_t>(cols_) +
                         static_cast<std::uint32_t>(cell.col));
  } else {
    const bool fromStart = live_.chain.empty();
    const coord expected = fromStart
                               ? start_
                               : adjacentCell(live_.chain.back().cell,
                                              static_cast<Direction>(live_.chain.back().calls));
    // The cell and position must be those the chain predicts. A frame may make four calls at most,
    // and the chain may be started from empty once, so a second search without a new open is
    // refused. An entry must lie on the board, since its index is used for the dead counts,
    // whereas a call that ends as OUTSIDE may lie off it.
    if (expected != cell || static_cast<int>(live_.chain.size()) != index ||
        (!fromStart && live_.chain.back().calls >= 4) || (fromStart && live_.counts.calls > 0) ||
        (code == C_ENTER &&
         (cell.row < 0 || cell.row >= rows_ || cell.col < 0 || cell.col >= cols_))) {
      close();
      return;
    }
  }
  // Step ends are stored as 32-bit event counts, so the stream may not outgrow that range.
  if (events_.size() >= std::numeric_limits<std::uint32_t>::max()) {
    close();
    return;
  }
  events_.push_back(code);
  apply(live_, code);
}

void SearchExplainer::endStep(ShowStep kind) {
  if (!open_)
    return;
  if (kinds_.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
    close();
    return;
  }
  // A running total: if step 1 ends at 5 events and step 2 at 9, step 2 owns events 5 to 8.
  stepEvents_.push_back(static_cast<std::uint32_t>(events_.size()));
  kinds_.push_back(kind);
  // Playback makes no calls, so it leaves nothing in the event stream. The count is kept here, and
  // replay repeats it from the step kinds.
  if (kind == ShowStep::PLAYBACK)
    live_.counts.played++;
  // The step just added is already included, so the first one stored here is for step 1024. It
  // must come after the played count is raised, or a replay starting from it would be one short.
  if (reached() % CHECKPOINT == 0) {
    Checkpoint checkpoint{{}, live_.counts, live_.solved, live_.failed};
    checkpoint.frameCalls.reserve(live_.chain.size());
    // Only the counts are stored, as the cells can be walked again from the start cell. A byte is
    // enough because a frame makes no more than four calls.
    for (const ExplainedFrame& frame : live_.chain)
      checkpoint.frameCalls.push_back(static_cast<std::uint8_t>(frame.calls));
    checkpoints_.push_back(std::move(checkpoint));
  }
}

// The step must already be within 0 to reached(), as both callers ensure by clamping.
SearchExplainer::State SearchExplainer::stateAt(long step,
                                                std::vector<ExplainedCall>* lastCalls) const {
  State state;
  if (!open_)
    return state;
  // Step 2500 uses checkpoint 2, taken at step 2048, and replays steps 2049 to 2500. No lookup
  // replays more than 1023 steps.
  const long base = step / CHECKPOINT * CHECKPOINT;
  const Checkpoint& checkpoint = checkpoints_[static_cast<std::size_t>(step / CHECKPOINT)];
  state.counts = checkpoint.counts;
  state.solved = checkpoint.solved;
  state.failed = checkpoint.failed;
  coord cell = start_;
  for (std::size_t i = 0; i < checkpoint.frameCalls.size(); i++) {
    // Frame i was called by frame i - 1 in that frame's latest direction, its count less one, so
    // each cell follows from the one before.
    if (i > 0)
      cell = adjacentCell(cell, static_cast<Direction>(checkpoint.frameCalls[i - 1] - 1));
    state.chain.push_back({cell, checkpoint.frameCalls[i]});
  }
  const std::size_t lastFrom = eventsBefore(step - 1);
  for (long s = base + 1; s <= step; s++) {
    for (std::size_t e = eventsBefore(s - 1); e < eventsBefore(s); e++) {
      const ExplainedCall call = apply(state, events_[e]);
      // Replay also passes through earlier steps' events; those below lastFrom move the state on
      // but are not handed out.
      if (lastCalls && e >= lastFrom)
        lastCalls->push_back(call);
    }
    if (kinds_[static_cast<std::size_t>(s - 1)] == ShowStep::PLAYBACK)
      state.counts.played++;
  }
  return state;
}

Explanation SearchExplainer::at(long step) const {
  step = std::clamp(step, 0L, reached());
  Explanation explanation;
  explanation.step = step;
  if (step > 0)
    explanation.kind = kinds_[static_cast<std::size_t>(step - 1)];
  // This also fills the explanation's calls, through the pointer.
  State state = stateAt(step, &explanation.calls);
  explanation.chain = std::move(state.chain);
  explanation.counts = state.counts;
  explanation.failed = state.failed;
  explanation.solved = state.solved;
  return explanation;
}

std::vector<std::uint8_t> SearchExplainer::deadCountsAt(long step) const {
  std::vector<std::uint8_t> counts(chars_.size(), 0);
  if (!open_)
    return counts;
  // Only the number of dead ends is needed from the state: it says how long a prefix of deadCells_
  // to count.
  const long deadEnds = stateAt(std::clamp(step, 0L, reached()), nullptr).counts.deadEnds;
  for (long i = 0; i < deadEnds; i++) {
    std::uint8_t& count = counts[deadCells_[static_cast<std::size_t>(i)]];
    // Held at 255 as in noteCall, so that a cell with many dead positions does not wrap round to
    // look untouched.
    if (count < std::numeric_limits<std::uint8_t>::max())
      count++;
  }
  return counts;
}

std::size_t SearchExplainer::memoryBytes() const {
  if (!open_)
    return 0;
  // Capacities are summed rather than sizes, so memory reserved but not yet filled counts too.
  std::size_t bytes =
      chars_.capacity() + events_.capacity() + stepEvents_.capacity() * sizeof(std::uint32_t) +
      kinds_.capacity() * sizeof(ShowStep) + deadCells_.capacity() * sizeof(std::uint32_t) +
      checkpoints_.capacity() * sizeof(Checkpoint) +
      live_.chain.capacity() * sizeof(ExplainedFrame) + liveDead_.capacity() + text_.capacity();
  // The checkpoints' own size leaves out the buffers their vectors hold, so those are added here.
  for (const Checkpoint& checkpoint : checkpoints_)
    bytes += checkpoint.frameCalls.capacity();
  return bytes;
}

TextMarks textMarks(const SearchExplainer& explainer, const Explanation& state) {
  TextMarks marks;
  const int length = static_cast<int>(explainer.text().size());
  switch (state.kind) {
    case ShowStep::SOLVED:
    case ShowStep::CLEAN_BOARD:
      marks.spelled = static_cast<int>(state.chain.size());
      break;
    case ShowStep::PLAYBACK:
      marks.spelled = static_cast<int>(state.counts.played);
      // The played count includes the step shown, so after 3 steps the position being played is 2.
      marks.marked = marks.spelled - 1;
      break;
    case ShowStep::DEAD_END:
      marks.spelled = static_cast<int>(state.chain.size());
      // The failed frame is already off the chain, so this position is the one just past the
      // spelled part.
      marks.marked = state.failed.index;
      marks.failed = true;
      break;
    case ShowStep::ENTERED:
    case ShowStep::UNMARKED:
      marks.spelled = static_cast<int>(state.chain.size());
      // Once the chain covers the whole text there is no next character, and -1 keeps callers from
      // indexing past the end.
      marks.marked = marks.spelled < length ? marks.spelled : -1;
      break;
  }
  // At step 0 the kind is just its default value, so the marks are set from the step instead. An
  // empty text has no position to mark.
  if (state.step == 0) {
    marks.spelled = 0;
    marks.marked = length > 0 ? 0 : -1;
    marks.failed = false;
  }
  return marks;
}

namespace {

// Why a neighbour tried was refused, or that it was entered.
std::string callText(const SearchExplainer& explainer, const ExplainedCall& call) {
  const std::string sought = charText(explainer.text()[static_cast<std::size_t>(call.index)]);
  switch (call.event) {
    case CallEvent::OUTSIDE:
      return "off the board";
    case CallEvent::LETTER:
      return charText(explainer.charAt(call.cell)) + ", not " + sought;
    case CallEvent::MEMO:
      return "dead at position " + std::to_string(call.index) + ", refused by the memo";
    default:
      return "";
  }
}

std::string whereFrom(const ExplainedCall& call) {
  return (call.direction >= 0 ? std::string(DIRECTION_NAMES[call.direction]) + " "
                              : std::string("the start ")) +
         cellText(call.cell);
}

// "Tried north (0, 1): off the board; east (1, 2): V, not I. " for the calls refused.
std::string refusedText(const SearchExplainer& explainer, const std::vector<ExplainedCall>& calls) {
  std::string text;
  for (const ExplainedCall& call : calls) {
    // Entries and failures are left out because happenedText words them itself.
    if (call.event != CallEvent::OUTSIDE && call.event != CallEvent::LETTER &&
        call.event != CallEvent::MEMO)
      continue;
    text += (text.empty() ? "Tried " : "; ") + whereFrom(call) + ": " + callText(explainer, call);
  }
  return text.empty() ? text : text + ". ";
}

std::string happenedText(const SearchExplainer& explainer, const Explanation& state) {
  if (state.step == 0)
    return "The search has not begun.";
  const std::string& text = explainer.text();
  const std::string refused = refusedText(explainer, state.calls);
  switch (state.kind) {
    case ShowStep::ENTERED: {
      const ExplainedFrame& head = state.chain.back();
      // The entered cell is already on the chain, so its position is the size less one.
      const int index = static_cast<int>(state.chain.size()) - 1;
      ExplainedCall entered{head.cell, index, -1, CallEvent::ENTER};
      if (!state.calls.empty())
        entered = state.calls.back();
      return refused + "Entered " + whereFrom(entered) + ", " +
             charText(text[static_cast<std::size_t>(index)]) + " at position " +
             std::to_string(index) + ".";
    }
    case ShowStep::DEAD_END:
      // Each failure adds one pair, so the dead-end count serves as the memo's size.
      return refused + cellText(state.failed.cell) + " at position " +
             std::to_string(state.failed.index) +
             " is a dead end: all four directions failed. The memo now holds it too (" +
             counted(state.counts.deadEnds, "pair", "pairs") + ").";
    case ShowStep::UNMARKED:
      // The cell is no longer on the chain, so its name comes from the last failure kept in the
      // state. Losing the outermost frame leaves no cell to go back to.
      if (state.chain.empty())
        return cellText(state.failed.cell) + " is taken off the walk, which is empty again.";
      return cellText(state.failed.cell) + " is taken off the walk; back at " +
             cellText(state.chain.back().cell) + " at position " +
             std::to_string(state.chain.size() - 1) + ".";
    case ShowStep::SOLVED:
      return "The walk spells the whole text, " + std::to_string(text.size()) +
             " characters: a solution.";
    case ShowStep::CLEAN_BOARD:
      return "The board is cleared for the playback.";
    case ShowStep::PLAYBACK: {
      const int index = static_cast<int>(state.counts.played) - 1;
      // The chain still holds the solved walk during playback, with position i at chain[i]. The
      // bound guards the lookup if more steps were played than the walk has cells.
      const coord cell = index < static_cast<int>(state.chain.size())
                             ? state.chain[static_cast<std::size_t>(index)].cell
                             : coord{};
      return "Playing back " + numeralAt(text, index) + ": " + cellText(cell) + ", " +
             charText(text[static_cast<std::size_t>(index)]) + " at position " +
             std::to_string(index) + ".";
    }
  }
  return "";
}

const char* phaseText(const Explanation& state) {
  if (state.step == 0)
    return "before the search";
  switch (state.kind) {
    case ShowStep::ENTERED:
    case ShowStep::DEAD_END:
    case ShowStep::UNMARKED:
      return "searching";
    case ShowStep::SOLVED:
    case ShowStep::CLEAN_BOARD:
      return "solved";
    case ShowStep::PLAYBACK:
      return "playing back";
  }
  return "";
}

std::string textSummary(const SearchExplainer& explainer, const Explanation& state) {
  const TextMarks marks = textMarks(explainer, state);
  const std::string& text = explainer.text();
  const std::string length = std::to_string(text.size());
  // Reads the text at the index, so the -1 that means no mark must be dealt with before it is used
  // for the next or failed position.
  auto position = [&](int index) {
    return "position " + std::to_string(index) + ", " +
           charText(text[static_cast<std::size_t>(index)]);
  };
  if (state.kind == ShowStep::PLAYBACK && state.step > 0) {
    return "Text: " + std::to_string(marks.spelled) + " of " + length + " played back; now " +
           position(marks.marked) + ".";
  }
  std::string summary = "Text: " + std::to_string(marks.spelled) + " of " + length + " spelled";
  if (marks.marked < 0)
    return summary + ".";
  if (marks.failed)
    return summary + "; " + position(marks.marked) + ", failed.";
  return summary + "; sought next: " + position(marks.marked) + ".";
}

std::string frameText(const SearchExplainer& explainer, const Explanation& state, std::size_t at) {
  const ExplainedFrame& frame = state.chain[at];
  std::string line = "  " + std::to_string(at) + " " + cellText(frame.cell) + " " +
                     charText(explainer.charAt(frame.cell)) + ", ";
  // With no calls made, calls - 1 would be -1, which is no index into the names.
  if (frame.calls == 0)
    line += "next north";
  else
    line += std::string("trying ") + DIRECTION_NAMES[std::min(frame.calls, 4) - 1];
  return line;
}

}  // namespace

std::vector<std::string> explanationLines(const SearchExplainer& explainer,
                                          const Explanation& state) {
  std::vector<std::string> lines;
  lines.push_back("Step " + std::to_string(state.step) + ", " + phaseText(state));
  lines.push_back(happenedText(explainer, state));
  lines.push_back(textSummary(explainer, state));
  lines.push_back("Call chain: depth " + std::to_string(state.chain.size()));
  const std::size_t shown = std::min<std::size_t>(state.chain.size(), CHAIN_FRAMES_SHOWN);
  // Listed from the innermost frame outwards: at depth 8 the frames shown are 7, 6, 5, 4 and 3,
  // and the line after them says 3 frames are further out.
  for (std::size_t i = 0; i < shown; i++)
    lines.push_back(frameText(explainer, state, state.chain.size() - 1 - i));
  if (state.chain.size() > shown)
    lines.push_back("  ... " +
                    counted(static_cast<long>(state.chain.size() - shown), "frame", "frames") +
                    " further out");
  const ExplainedCounts& counts = state.counts;
  lines.push_back("Memo: " + counted(counts.deadEnds, "pair", "pairs") + " held, " +
                  counted(counts.memoHits, "call", "calls") + " refused, " +
                  counted(counts.deadCells, "cell holds", "cells hold") + " a dead pair");
  lines.push_back("Counts: " + counted(counts.calls, "call", "calls") + ", " +
                  counted(counts.entered, "cell entered", "cells entered") + ", " +
                  counted(counts.deadEnds, "dead end", "dead ends"));
  return lines;
}

std::string explanationText(const SearchExplainer& explainer, const Explanation& state) {
  std::string text;
  // The last line ends with a newline too.
  for (const std::string& line : explanationLines(explainer, state))
    text += line + "\n";
  return text;
}
