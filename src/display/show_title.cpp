// The title bar's text, and when it is sent.
#include "display/show_title.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "search/path_search.h"

namespace {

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

// "2x speed", "1/8x speed".
std::string speedText(int exponent) {
  const std::string factor =
      exponent >= 0 ? std::to_string(1 << exponent) : "1/" + std::to_string(1 << -exponent);
  return factor + "x speed";
}

}  // namespace

ShowTitle::ShowTitle(kit::GraphicsWindow& window, const ShowState& state, std::string base)
    : window_(window),
      state_(state),
      base_(std::move(base)),
      shown_(base_),
      sentAt_(window.now()) {}

std::string ShowTitle::text(long walk) const {
  if (state_.phase == RunPhase::STARTING)
    return base_;
  const ShowTimeline& timeline = state_.timeline;
  // Once the board has been taken back, the title names the step it shows, and a step behind
  // the furthest is described by its own figures.
  const bool namesStep = state_.timelineUsed && state_.showing();
  const RunPhase phase = state_.shownPhase();
  const ShowCounts counts = state_.shownCounts();
  if (state_.behind())
    walk = counts.entered - counts.unmarked;
  const long target = static_cast<long>(NUMERAL_SEQUENCE.size());
  std::vector<std::string> details;
  switch (phase) {
    case RunPhase::SEARCHING:
      details.push_back("walk " + std::to_string(walk) + "/" + std::to_string(target));
      [[fallthrough]];
    case RunPhase::SOLVED:
    case RunPhase::NO_SOLUTION:
      details.push_back(counted(counts.entered, "cell entered", "cells entered"));
      details.push_back(counted(counts.deadEnds, "dead end", "dead ends"));
      break;
    case RunPhase::PLAYING_BACK:
      details.push_back("step " + std::to_string(counts.played) + "/" + std::to_string(target));
      break;
    default:
      break;
  }
  if (state_.speedExponent != 0)
    details.push_back(speedText(state_.speedExponent));
  const bool paused = window_.isPaused();
  if (paused && !namesStep)
    details.push_back("paused");
  std::string title = base_ + TITLE_DASH + phaseName(phase);
  if (namesStep) {
    title += TITLE_DASH + "step " + std::to_string(timeline.position()) + " of " +
             std::to_string(timeline.reached()) + " so far";
  }
  for (std::size_t i = 0; i < details.size(); i++)
    title += (i == 0 ? TITLE_DASH : TITLE_COMMA) + details[i];
  if (paused && namesStep)
    title += TITLE_DASH + "paused";
  return title;
}

void ShowTitle::refresh(long walk, bool atOnce) {
  const kit::Clock::time_point at = window_.now();
  // Stepped while paused, the run goes at the user's pace: each step is named.
  if (!atOnce && !due_ && !window_.isPaused() && at - sentAt_ < TITLE_INTERVAL)
    return;
  due_ = false;
  std::string title = text(walk);
  if (title == shown_)
    return;
  window_.setTitle(title);
  shown_ = std::move(title);
  sentAt_ = at;
}
