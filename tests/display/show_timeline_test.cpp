// The show's timeline on its own: what a move repaints, the counts and dead ends it finds, and
// what it holds.
#include "display/show_timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Color = ShowTimeline::Color;

// Cell colours after a move: the timeline's paints applied to a board of its own.
struct Board {
  std::vector<Color> cells;
  int paints = 0;
  void moveTo(ShowTimeline& timeline, long step) {
    timeline.moveTo(step, [this](std::size_t cell, Color color) {
      cells[cell] = color;
      paints++;
    });
  }
};

// A show on a board of `cells` cells: each step recolours a few cells at random, and every
// picture is kept for comparison.
struct RandomShow {
  ShowTimeline timeline;
  std::vector<std::vector<Color>> pictures;  // at each step, from step 1
  std::vector<ShowStep> kinds;

  RandomShow(std::size_t cells, long steps, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Color> board(cells, 0);
    timeline.open(board);
    for (long s = 0; s < steps; s++) {
      const int changes = static_cast<int>(random() % 4);
      for (int i = 0; i < changes; i++) {
        const std::size_t cell = random() % cells;
        const auto color = static_cast<Color>(random() % 5);
        board[cell] = color;
        timeline.noteCell(cell, color);
      }
      const auto kind = static_cast<ShowStep>(random() % 6);
      timeline.endStep(kind);
      kinds.push_back(kind);
      pictures.push_back(board);
    }
  }
};

TEST(ShowTimeline, EveryMoveBringsBackTheStepsPictureRepaintingOnlyWhatDiffers) {
  RandomShow show(30, 400, 5);
  Board board{show.pictures.back()};
  std::mt19937 random(17);
  long at = 400;
  for (int move = 0; move < 300; move++) {
    // Single steps and long jumps, both ways.
    const long to =
        move % 3 == 0 ? at + (random() % 2 ? 1 : -1) : 1 + static_cast<long>(random() % 400);
    const long step = std::clamp(to, 1L, 400L);
    const std::vector<Color> before = board.cells;
    board.paints = 0;
    board.moveTo(show.timeline, step);
    at = step;
    ASSERT_EQ(show.timeline.position(), step);
    ASSERT_EQ(board.cells, show.pictures[static_cast<std::size_t>(step - 1)]) << "step " << step;
    int differ = 0;
    for (std::size_t c = 0; c < before.size(); c++)
      differ += before[c] != board.cells[c];
    EXPECT_EQ(board.paints, differ) << "step " << step;
  }
}

TEST(ShowTimeline, CountsAndDeadEndsAreThoseOfTheStepsUpToIt) {
  // Past a few checkpoints.
  RandomShow show(10, 3000, 9);
  ShowCounts counts;
  std::vector<long> deadEnds;
  for (long step = 1; step <= 3000; step++) {
    switch (show.kinds[static_cast<std::size_t>(step - 1)]) {
      case ShowStep::ENTERED:
        counts.entered++;
        break;
      case ShowStep::DEAD_END:
        counts.deadEnds++;
        deadEnds.push_back(step);
        break;
      case ShowStep::UNMARKED:
        counts.unmarked++;
        break;
      case ShowStep::PLAYBACK:
        counts.played++;
        break;
      default:
        break;
    }
    const ShowCounts at = show.timeline.countsAt(step);
    ASSERT_EQ(at.entered, counts.entered) << step;
    ASSERT_EQ(at.deadEnds, counts.deadEnds) << step;
    ASSERT_EQ(at.unmarked, counts.unmarked) << step;
    ASSERT_EQ(at.played, counts.played) << step;
  }
  ASSERT_GT(deadEnds.size(), 2u);
  for (long step = 1; step <= 3000; step++) {
    const auto after = std::upper_bound(deadEnds.begin(), deadEnds.end(), step);
    const auto before = std::lower_bound(deadEnds.begin(), deadEnds.end(), step);
    EXPECT_EQ(show.timeline.nextDeadEnd(step), after == deadEnds.end() ? 0 : *after);
    EXPECT_EQ(show.timeline.previousDeadEnd(step), before == deadEnds.begin() ? 0 : *(before - 1));
  }
}

TEST(ShowTimeline, ChangesWaitingForTheirStepGoOffAndOnWithTheFurthestStep) {
  ShowTimeline timeline;
  timeline.open({0, 0, 0});
  timeline.noteCell(0, 1);
  timeline.endStep(ShowStep::ENTERED);
  timeline.noteCell(1, 1);
  timeline.endStep(ShowStep::ENTERED);
  // Drawn after the last step's pause, before the next step's.
  timeline.noteCell(2, 3);
  timeline.noteCell(1, 2);
  Board board{{1, 2, 3}};
  board.moveTo(timeline, 1);
  EXPECT_EQ(board.cells, (std::vector<Color>{1, 0, 0}));
  board.moveTo(timeline, 2);
  EXPECT_EQ(board.cells, (std::vector<Color>{1, 2, 3}));
  // Once their step ends they are its own.
  timeline.endStep(ShowStep::DEAD_END);
  board.moveTo(timeline, 2);
  EXPECT_EQ(board.cells, (std::vector<Color>{1, 1, 0}));
  board.moveTo(timeline, 3);
  EXPECT_EQ(board.cells, (std::vector<Color>{1, 2, 3}));
  // Out of range, or where it stands: nothing.
  board.paints = 0;
  for (const long step : {0L, -3L, 4L, 3L})
    board.moveTo(timeline, step);
  EXPECT_EQ(timeline.position(), 3);
  EXPECT_EQ(board.paints, 0);
}

TEST(ShowTimeline, TheCleanBoardTakesEveryCellBackToThePlainLook) {
  ShowTimeline timeline;
  timeline.open({0, 2, 0, 4});
  timeline.noteCell(0, 1);
  timeline.endStep(ShowStep::SOLVED);
  timeline.noteCleared();
  timeline.endStep(ShowStep::CLEAN_BOARD);
  Board board{{0, 0, 0, 0}};
  board.moveTo(timeline, 1);
  EXPECT_EQ(board.cells, (std::vector<Color>{1, 2, 0, 4}));
  board.moveTo(timeline, 2);
  EXPECT_EQ(board.cells, (std::vector<Color>{0, 0, 0, 0}));
}

TEST(ShowTimeline, AClosedTimelineNotesNothingAndHoldsNothing) {
  ShowTimeline timeline;
  timeline.open(std::vector<Color>(1000, 0));
  timeline.noteCell(3, 1);
  timeline.endStep(ShowStep::ENTERED);
  EXPECT_GT(timeline.memoryBytes(), 1000u);
  timeline.close();
  EXPECT_FALSE(timeline.isOpen());
  timeline.noteCell(3, 2);
  timeline.endStep(ShowStep::ENTERED);
  EXPECT_EQ(timeline.reached(), 0);
  EXPECT_EQ(timeline.memoryBytes(), 0u);
}

// A million steps of a search on a board of a million cells: a walk that goes in and out, a
// dead end every third step, as a search's show goes.
TEST(ShowTimeline, AMillionStepsTakeLessThan64MB) {
  constexpr std::size_t SIDE = 1000;
  ShowTimeline timeline;
  timeline.open(std::vector<Color>(SIDE * SIDE, 0));
  std::vector<std::size_t> walk;
  std::mt19937 random(3);
  std::size_t cell = SIDE * SIDE / 2;
  while (timeline.reached() < 1000000) {
    if (walk.size() < 183 && random() % 3 != 0) {
      if (!walk.empty())
        timeline.noteCell(walk.back(), 1);
      cell = (cell + (random() % 2 ? 1 : SIDE)) % (SIDE * SIDE);
      walk.push_back(cell);
      timeline.noteCell(cell, 2);
      timeline.endStep(ShowStep::ENTERED);
    } else if (!walk.empty()) {
      timeline.noteCell(walk.back(), 3);
      timeline.endStep(ShowStep::DEAD_END);
      timeline.noteCell(walk.back(), 0);
      walk.pop_back();
      timeline.endStep(ShowStep::UNMARKED);
    }
  }
  EXPECT_LT(timeline.memoryBytes(), 64u << 20);
  RecordProperty("bytes", static_cast<int>(timeline.memoryBytes()));
}

}  // namespace
