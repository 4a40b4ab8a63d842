// The watching controls: the keys, the speed, pause and step, and the timeline's moves.
#include "display/watch_controls.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kit/error.h"

namespace {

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

}  // namespace

WatchControls::WatchControls(kit::GraphicsWindow& window, ShowState& state, Board board)
    : window_(window),
      state_(state),
      board_(std::move(board)),
      basePauseScale_(window.pauseScale()) {
  window_.setKeyHandler([this](kit::Key key) { handleKey(key); });
  window_.setStepHandler([this](long step) { goToStep(step); });
}

void WatchControls::handleKey(kit::Key key) {
  const ShowTimeline& timeline = state_.timeline;
  switch (key) {
    case kit::Key::ESCAPE:
    case kit::Key::Q:
      // Ends the run exactly as closing the window does.
      throw kit::WindowClosed{};
    case kit::Key::SPACE:
      // Only a click starts the search: until then there is nothing to pause.
      if (state_.phase == RunPhase::STARTING || state_.phase == RunPhase::WAITING_FOR_CLICK)
        return;
      runToDeadEnd_ = false;
      window_.setPaused(!window_.isPaused());
      board_.refreshTitle(true);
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
      changeSpeed(state_.speedExponent + 1);
      return;
    case kit::Key::MINUS:
      changeSpeed(state_.speedExponent - 1);
      return;
    case kit::Key::ZERO:
      changeSpeed(0);
      return;
    case kit::Key::ENTER:
      // Enter starts the search as the click does, for whoever has no mouse; later it means
      // nothing.
      if (state_.phase == RunPhase::WAITING_FOR_CLICK)
        window_.endClickWait();
      return;
    case kit::Key::I:
      if (board_.togglePanel)
        board_.togglePanel();
      return;
    case kit::Key::M:
      if (board_.toggleShading)
        board_.toggleShading();
      return;
    case kit::Key::OTHER:
      return;
  }
}

void WatchControls::goToStep(long step) {
  if (!state_.showing())
    return;
  runToDeadEnd_ = false;
  // Also drops the steps still asked of the pause: the board is where the user now wants it.
  window_.setPaused(true);
  moveBoardTo(step, true);
}

void WatchControls::stepForward() {
  const ShowTimeline& timeline = state_.timeline;
  if (!state_.showing()) {
    window_.step();
    return;
  }
  runToDeadEnd_ = false;
  if (timeline.position() < timeline.reached()) {
    goToStep(timeline.position() + 1);
    return;
  }
  // At the furthest step the run itself goes one step on, and then holds.
  if (!window_.isPaused()) {
    window_.setPaused(true);
    window_.step();
    board_.refreshTitle(true);
    return;
  }
  window_.step();
}

void WatchControls::pageDown() {
  const ShowTimeline& timeline = state_.timeline;
  if (!state_.showing())
    return;
  const long next = timeline.nextDeadEnd(timeline.position());
  if (next != 0 || timeline.position() < timeline.reached() ||
      state_.phase != RunPhase::SEARCHING) {
    goToStep(next != 0 ? next : timeline.reached());
    return;
  }
  // No dead end reached yet lies ahead: the search goes on until it meets one (or its end).
  runToDeadEnd_ = true;
  window_.setPaused(false);
  board_.refreshTitle(true);
}

void WatchControls::changeSpeed(int exponent) {
  exponent = std::clamp(exponent, MIN_SPEED_EXPONENT, MAX_SPEED_EXPONENT);
  if (exponent == state_.speedExponent)
    return;
  state_.speedExponent = exponent;
  // Powers of two: the scale is exact, and back at 0 it is the one the window opened with.
  window_.setPauseScale(std::ldexp(basePauseScale_, -exponent));
  board_.refreshTitle(true);
}

void WatchControls::timelineOpened() {
  runToDeadEnd_ = false;
  sentPosition_ = sentReached_ = 0;
}

void WatchControls::stepEnded(ShowStep kind) {
  const long step = state_.timeline.reached();
  if (kind == ShowStep::DEAD_END)
    window_.markStep(step, static_cast<int>(StepMark::DEAD_END));
  else if (kind == ShowStep::SOLVED)
    window_.markStep(step, static_cast<int>(StepMark::SOLUTION));
  if (runToDeadEnd_ && (kind == ShowStep::DEAD_END || kind == ShowStep::SOLVED)) {
    runToDeadEnd_ = false;
    window_.setPaused(true);
  }
  sendStepPosition();
}

void WatchControls::catchUp() {
  // The board was taken back during the pause and the run let go on: the steps between are
  // shown again, each for its own pause, before the forward run takes up where it stood.
  const ShowTimeline& timeline = state_.timeline;
  while (timeline.isOpen() && timeline.position() < timeline.reached()) {
    moveBoardTo(timeline.position() + 1, false);
    window_.pause(static_cast<double>(pauseOf(timeline.kind(timeline.position()))));
  }
}

void WatchControls::moveBoardTo(long step, bool atOnce) {
  ShowTimeline& timeline = state_.timeline;
  step = std::clamp(step, 1L, timeline.reached());
  if (step != timeline.position()) {
    timeline.moveTo(step, board_.paintCell);
    if (timeline.position() < timeline.reached())
      state_.timelineUsed = true;
    sendStepPosition();
  }
  board_.refreshTitle(atOnce);
}

void WatchControls::sendStepPosition() {
  const ShowTimeline& timeline = state_.timeline;
  if (!state_.showing() ||
      (timeline.position() == sentPosition_ && timeline.reached() == sentReached_)) {
    return;
  }
  sentPosition_ = timeline.position();
  sentReached_ = timeline.reached();
  window_.showStepPosition(sentPosition_, sentReached_);
}
