// What the search was doing at every step of the show, for the inspector panel: the call
// chain, the neighbours tried since the step before and why each failed, the memo's contents
// and the counts, and in the playback the numeral being spelled.
//
// It is kept as the search's stream of calls, one byte a call, since every call's cell and
// position follow from the calls before it: a call is made by the innermost entered cell, in
// the direction given by how many calls that cell has made so far, at one position further on.
// An ENTER pushes a frame and a DEAD pops it. Every CHECKPOINT-th step keeps the chain (as each
// frame's count of calls made) and the counts, and the state at any step is the nearest
// checkpoint's played on to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/coord.h"
#include "display/show_timeline.h"
#include "kit/grid.h"
#include "search/path_search.h"

// One call of the search the panel tells of: where it went, at which position of the text, in
// which direction from the cell that made it (-1 for the first call), and how it ended.
struct ExplainedCall {
  coord cell;
  int index = 0;
  int direction = -1;
  CallEvent event = CallEvent::END;
  bool operator==(const ExplainedCall&) const = default;
};

// A frame of the call chain: an entered cell at its position (its place in the chain) and the
// number of calls it has made, so the direction it is trying is calls - 1 (none yet at 0).
struct ExplainedFrame {
  coord cell;
  int calls = 0;
  bool operator==(const ExplainedFrame&) const = default;
};

// The search's figures up to a step.
struct ExplainedCounts {
  long calls = 0;      // every call, the first included
  long memoHits = 0;   // calls refused because the memo held their pair
  long entered = 0;    // cells entered
  long deadEnds = 0;   // failed entries: each adds one pair to the memo
  long deadCells = 0;  // cells holding at least one dead pair
  long played = 0;     // playback steps
};

// The state at one step of the show.
struct Explanation {
  long step = 0;  // 0: before the search
  ShowStep kind = ShowStep::ENTERED;
  std::vector<ExplainedFrame> chain;  // outermost first; chain[i] is at position i
  // The calls that ended since the step before, in order: the neighbours tried and refused,
  // then for an ENTERED step the entry and for a DEAD_END step the failure.
  std::vector<ExplainedCall> calls;
  ExplainedCall failed;  // on a DEAD_END or UNMARKED step: the entry that failed
  ExplainedCounts counts;
  bool solved = false;  // the text was completed (from the SOLVED step on)
};

class SearchExplainer {
 public:
  // Forgets everything and starts on a search of grid from start, spelling text.
  void open(const kit::Grid<char>& grid, coord start, std::string text = NUMERAL_SEQUENCE);
  // Forgets everything; until the next open, nothing is noted.
  void close();
  bool isOpen() const { return open_; }

  // The search's call, as path_search.h tells a display. A call that does not follow from the
  // ones before (another search's, say) closes the explainer: it cannot explain that search.
  void noteCall(const coord& cell, int index, CallEvent event);
  // The show's next step, as the timeline numbers them.
  void endStep(ShowStep kind);

  long reached() const { return static_cast<long>(kinds_.size()); }
  // The state at step (held to 0 .. reached()).
  Explanation at(long step) const;
  // How many dead positions the memo holds for each cell (row by row) at step.
  std::vector<std::uint8_t> deadCountsAt(long step) const;
  const std::string& text() const { return text_; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // The character of a cell on the board (a blank outside it).
  char charAt(const coord& cell) const;

  // The bytes held, the live state's included.
  std::size_t memoryBytes() const;

 private:
  static constexpr long CHECKPOINT = 1024;
  struct Checkpoint {
    std::vector<std::uint8_t> frameCalls;  // each frame's calls made, outermost first
    ExplainedCounts counts;
    bool solved = false;
    ExplainedCall failed;
  };
  // The live state while replaying or recording.
  struct State {
    std::vector<ExplainedFrame> chain;
    ExplainedCounts counts;
    bool solved = false;
    ExplainedCall failed;  // the last entry that failed
  };
  enum Code : std::uint8_t { C_END, C_OUTSIDE, C_LETTER, C_MEMO, C_ENTER, C_DEAD, C_DEAD_FIRST };

  // The call that code stands for, made from state's chain, and state moved past it.
  ExplainedCall apply(State& state, std::uint8_t code) const;
  State stateAt(long step, std::vector<ExplainedCall>* lastCalls) const;
  std::size_t eventsBefore(long step) const {
    return step <= 0 ? 0 : stepEvents_[static_cast<std::size_t>(step - 1)];
  }

  bool open_ = false;
  int rows_ = 0;
  int cols_ = 0;
  coord start_;
  std::string text_;
  std::vector<char> chars_;                // the board, row by row
  std::vector<std::uint8_t> events_;       // every call's code, in order
  std::vector<std::uint32_t> stepEvents_;  // for each step, the calls made up to its end
  std::vector<ShowStep> kinds_;
  std::vector<std::uint32_t> deadCells_;  // each dead end's cell (row * cols + col), in order
  std::vector<Checkpoint> checkpoints_;   // at steps 0, CHECKPOINT, 2 * CHECKPOINT, ...
  State live_;
  std::vector<std::uint8_t> liveDead_;  // dead pairs per cell so far
};

// Where the panel marks the text at a step: positions before spelled are the current walk's
// (or, in the playback, those played back), and position marked is the one sought next, the
// one that failed (failed true), or the one being played back; -1 for none.
struct TextMarks {
  int spelled = 0;
  int marked = -1;
  bool failed = false;
};
TextMarks textMarks(const SearchExplainer& explainer, const Explanation& state);

// The panel's text at a step, a line each: what the step is, what just happened, the text,
// the call chain with its innermost frames, the memo and the counts. It is the page's spoken
// explanation too.
inline constexpr int CHAIN_FRAMES_SHOWN = 5;
std::vector<std::string> explanationLines(const SearchExplainer& explainer,
                                          const Explanation& state);
std::string explanationText(const SearchExplainer& explainer, const Explanation& state);
