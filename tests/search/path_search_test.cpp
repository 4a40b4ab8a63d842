// The path search: the numeral sequence, the neighbour step, the exact feedback the search
// gives on small hand-made grids, its memo of dead states, and the bundled puzzles.
#include "search/path_search.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "kit/error.h"
#include "reader/puzzle_file.h"
#include "support/grids.h"
#include "support/search_reference.h"

namespace {

enum class Call { Mark, DeadEnd, Unmark };

struct Event {
  Call call;
  coord cell;
  bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Event& event) {
  static const char* const names[] = {"mark", "deadEnd", "unmark"};
  return out << names[static_cast<int>(event.call)] << event.cell;
}

Event mark(int row, int col) {
  return {Call::Mark, {row, col}};
}
Event deadEnd(int row, int col) {
  return {Call::DeadEnd, {row, col}};
}
Event unmark(int row, int col) {
  return {Call::Unmark, {row, col}};
}

// Stands in for the board window and remembers every feedback call in order.
struct RecordingDisplay {
  std::vector<Event> events;
  void markOnPath(const coord& cell) { events.push_back({Call::Mark, cell}); }
  void markDeadEnd(const coord& cell) { events.push_back({Call::DeadEnd, cell}); }
  void unmarkCell(const coord& cell) { events.push_back({Call::Unmark, cell}); }

  int count(Call call) const {
    int n = 0;
    for (const Event& event : events)
      n += event.call == call;
    return n;
  }

  // The cells marked and not yet unmarked, in marking order, as the board window keeps them.
  std::vector<coord> markedCells() const {
    std::vector<coord> marked;
    for (const Event& event : events) {
      if (event.call == Call::Mark)
        marked.push_back(event.cell);
      if (event.call == Call::Unmark)
        marked.pop_back();
    }
    return marked;
  }
};

bool orthogonalNeighbours(const coord& a, const coord& b) {
  const int dr = a.row - b.row;
  const int dc = a.col - b.col;
  return (dr == 0 && (dc == 1 || dc == -1)) || (dc == 0 && (dr == 1 || dr == -1));
}

// --- The numeral sequence -------------------------------------------------------------------

// Reads a Roman numeral by the subtraction rule (a smaller letter before a larger one is
// subtracted), independently of how the program writes them.
int parseRoman(const std::string& numeral) {
  auto value = [](char letter) {
    switch (letter) {
      case 'I':
        return 1;
      case 'V':
        return 5;
      case 'X':
        return 10;
      case 'L':
        return 50;
      case 'C':
        return 100;
      case 'D':
        return 500;
      case 'M':
        return 1000;
      default:
        return -100000;  // makes any stray character show up as a wrong value
    }
  };
  int total = 0;
  for (std::size_t i = 0; i < numeral.size(); i++) {
    const int here = value(numeral[i]);
    const int next = i + 1 < numeral.size() ? value(numeral[i + 1]) : 0;
    total += here < next ? -here : here;
  }
  return total;
}

// The canonical spelling of 1..49, digit by digit, to rule out forms such as IIII or VIV
// that the parser would also accept.
std::string canonicalRoman(int n) {
  static const char* const tens[] = {"", "X", "XX", "XXX", "XL"};
  static const char* const units[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
  return std::string(tens[n / 10]) + units[n % 10];
}

TEST(NumeralSequence, HasTheLengthAndLetterCountsOfOneToForty) {
  const std::string& text = NUMERAL_SEQUENCE;
  ASSERT_EQ(text.size(), 183u);
  std::map<char, int> counts;
  for (char ch : text)
    counts[ch]++;
  EXPECT_EQ(counts, (std::map<char, int>{{' ', 41}, {'I', 56}, {'V', 20}, {'X', 65}, {'L', 1}}));
  EXPECT_EQ(text[0], ' ');
  EXPECT_EQ(text[1], 'I');
  EXPECT_EQ(text[181], 'L');
  EXPECT_EQ(text[182], ' ');
}

TEST(NumeralSequence, SpellsEachNumeralFromOneToFortyAfterOneBlankThenEndsWithABlank) {
  const std::string& text = NUMERAL_SEQUENCE;
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.back(), ' ');
  // Every numeral starts right after a blank and runs up to the next blank.
  std::vector<std::string> numerals;
  std::size_t pos = 0;
  while (pos + 1 < text.size()) {
    ASSERT_EQ(text[pos], ' ') << "at " << pos;
    const std::size_t end = text.find(' ', pos + 1);
    ASSERT_NE(end, std::string::npos);
    numerals.push_back(text.substr(pos + 1, end - pos - 1));
    pos = end;
  }
  ASSERT_EQ(numerals.size(), 40u);
  for (int n = 1; n <= 40; n++) {
    const std::string& numeral = numerals[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(parseRoman(numeral), n) << numeral;
    EXPECT_EQ(numeral, canonicalRoman(n)) << "numeral " << n;
  }
}

TEST(NumeralSequence, RomanNumeralUsesSubtractiveForms) {
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "I"},     {3, "III"},  {4, "IV"},     {5, "V"},          {9, "IX"},
      {14, "XIV"},  {19, "XIX"}, {39, "XXXIX"}, {40, "XL"},        {44, "XLIV"},
      {49, "XLIX"}, {90, "XC"},  {400, "CD"},   {1994, "MCMXCIV"}, {3999, "MMMCMXCIX"}};
  for (const auto& [n, expected] : cases)
    EXPECT_EQ(romanNumeral(n), expected) << n;
}

// --- Neighbours and directions --------------------------------------------------------------

TEST(AdjacentCell, StepsOneCellInEachDirectionWithoutBoundsChecks) {
  struct Case {
    coord from;
    int dir;
    coord expected;
  };
  const std::vector<Case> cases = {
      {{2, 5}, NORTH, {1, 5}},   {{2, 5}, EAST, {2, 6}},   {{2, 5}, SOUTH, {3, 5}},
      {{2, 5}, WEST, {2, 4}},    {{0, 0}, NORTH, {-1, 0}}, {{0, 0}, WEST, {0, -1}},
      {{-3, 7}, SOUTH, {-2, 7}}, {{2, 5}, 4, {2, 5}},      {{2, 5}, -1, {2, 5}},
      {{2, 5}, 100, {2, 5}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(adjacentCell(c.from, static_cast<Direction>(c.dir)), c.expected)
        << "from " << c.from << " dir " << c.dir;
}

TEST(Direction, PostIncrementVisitsTheFourInOrderAndDoesNotWrap) {
  std::vector<int> seen;
  for (Direction dir = NORTH; dir <= WEST; dir++)
    seen.push_back(dir);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));

  Direction dir = WEST;
  const Direction old = dir++;
  EXPECT_EQ(old, WEST);
  EXPECT_EQ(static_cast<int>(dir), 4);
  EXPECT_GT(dir, WEST);
}

// The memo finds and orders cells by their rank, so the rank must order every pair of cells as
// the cells order themselves, signs and extremes included, and tell apart rows from columns.
TEST(CellRank, OrdersEveryPairAsTheCellsDo) {
  const std::vector<int> halves = {INT_MIN, INT_MIN + 1, -1000,       -1,     0,
                                   1,       999,         INT_MAX - 1, INT_MAX};
  std::vector<coord> cells;
  for (const int row : halves) {
    for (const int col : halves)
      cells.push_back({row, col});
  }
  for (const coord& a : cells) {
    for (const coord& b : cells) {
      ASSERT_EQ(orderRank(a) < orderRank(b), a < b) << a << " and " << b;
      ASSERT_EQ(orderRank(a) == orderRank(b), a == b) << a << " and " << b;
    }
  }
}

// --- Feedback on small grids ----------------------------------------------------------------

TEST(Search, AStartWithNoINeighbourIsMarkedFailedAndUnmarked) {
  const struct {
    const char* why;
    std::vector<std::string> rows;
  } cases[] = {
      {"the I cells touch the start only diagonally", {"IVXI", "X VI", "IXI "}},
      // Only the exact character is entered: case matters, and no other code stands for I.
      {"a lower-case i, a tab, a one and a blank around it", {"XiX", "1 \t", "X X"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    RecordingDisplay display;
    kit::Stack<coord> path;
    EXPECT_FALSE(solvePuzzle(display, gridOf(c.rows), NUMERAL_SEQUENCE, {1, 1}, path));
    EXPECT_EQ(display.events, (std::vector<Event>{mark(1, 1), deadEnd(1, 1), unmark(1, 1)}));
    EXPECT_TRUE(path.isEmpty());
  }
}

TEST(Search, WalkStepsBackAndForthBetweenTwoCells) {
  // " I I": the start serves positions 0 and 2, the I to its north positions 1 and 3.
  const auto grid = gridOf({
      "XIV",
      "V X",
  });
  RecordingDisplay display;
  kit::Stack<coord> path;
  ASSERT_TRUE(solvePuzzle(display, grid, " I I", {1, 1}, path));
  EXPECT_EQ(display.events, (std::vector<Event>{mark(1, 1), mark(0, 1), mark(1, 1), mark(0, 1)}));
  EXPECT_EQ(popAll(path), (std::vector<coord>{{1, 1}, {0, 1}, {1, 1}, {0, 1}}));
}

TEST(Search, NumeralSequenceBeginsWithTheSameBackAndForth) {
  // The text starts " I II": the same two cells spell its first four characters, but the
  // fifth, the second I of II, has no cell, so every entry fails in turn.
  const auto grid = gridOf({
      "XIV",
      "V X",
  });
  RecordingDisplay display;
  kit::Stack<coord> path;
  EXPECT_FALSE(solvePuzzle(display, grid, NUMERAL_SEQUENCE, {1, 1}, path));
  EXPECT_EQ(display.events,
            (std::vector<Event>{mark(1, 1), mark(0, 1), mark(1, 1), mark(0, 1), deadEnd(0, 1),
                                unmark(0, 1), deadEnd(1, 1), unmark(1, 1), deadEnd(0, 1),
                                unmark(0, 1), deadEnd(1, 1), unmark(1, 1)}));
  EXPECT_TRUE(path.isEmpty());
}

// The X at (0, 1) can be reached at position 2 from the start both through (0, 0) and through
// (1, 1); no V follows it, so its second arrival meets a recorded dead state.
const std::vector<std::string> TWO_ROUTES = {
    "IXI",
    " II",
};

TEST(Search, DeadPairIsRefusedWithoutFeedback) {
  const auto grid = gridOf(TWO_ROUTES);
  RecordingDisplay display;
  kit::Stack<coord> path;
  EXPECT_FALSE(solvePuzzle(display, grid, " IXV", {1, 0}, path));
  EXPECT_EQ(display.events,
            (std::vector<Event>{mark(1, 0), mark(0, 0), mark(0, 1), deadEnd(0, 1), unmark(0, 1),
                                deadEnd(0, 0), unmark(0, 0), mark(1, 1),  // (0, 1) refused here
                                deadEnd(1, 1), unmark(1, 1), deadEnd(1, 0), unmark(1, 0)}));
  EXPECT_TRUE(path.isEmpty());
}

// A display that asks to be told of every call hears each one with how it ended, in call order,
// while the feedback calls stay exactly those of a display that does not ask.
TEST(Search, DisplayThatAsksIsToldOfEveryCallAndHowItEnded) {
  struct CallDisplay : RecordingDisplay {
    std::vector<std::string> calls;
    void noteCall(const coord& cell, int index, CallEvent event) {
      static const char* const names[] = {"end", "outside", "letter", "memo", "enter", "dead"};
      calls.push_back(std::string(names[static_cast<int>(event)]) + "(" + std::to_string(cell.row) +
                      "," + std::to_string(cell.col) + ")@" + std::to_string(index));
    }
  };
  const auto grid = gridOf(TWO_ROUTES);
  CallDisplay display;
  RecordingDisplay plain;
  kit::Stack<coord> path;
  EXPECT_FALSE(solvePuzzle(display, grid, " IXV", {1, 0}, path));
  EXPECT_FALSE(solvePuzzle(plain, grid, " IXV", {1, 0}, path));
  EXPECT_EQ(display.events, plain.events);
  EXPECT_EQ(display.calls,
            (std::vector<std::string>{"enter(1,0)@0",   "enter(0,0)@1",    "outside(-1,0)@2",
                                      "enter(0,1)@2",   "outside(-1,1)@3", "letter(0,2)@3",
                                      "letter(1,1)@3",  "letter(0,0)@3",   "dead(0,1)@2",
                                      "letter(1,0)@2",  "outside(0,-1)@2", "dead(0,0)@1",
                                      "enter(1,1)@1",   "memo(0,1)@2",     "letter(1,2)@2",
                                      "outside(2,1)@2", "letter(1,0)@2",   "dead(1,1)@1",
                                      "outside(2,0)@1", "outside(1,-1)@1", "dead(1,0)@0"}));

  CallDisplay solved;
  EXPECT_TRUE(solvePuzzle(solved, gridOf({" I"}), " I ", {0, 0}, path));
  EXPECT_EQ(solved.calls, (std::vector<std::string>{
                              "enter(0,0)@0", "outside(-1,0)@1", "enter(0,1)@1", "outside(-1,1)@2",
                              "outside(0,2)@2", "outside(1,1)@2", "enter(0,0)@2", "end(-1,0)@3"}));
}

TEST(Search, DeadStatesRecordEachFailedEntryAndNothingElse) {
  const auto grid = gridOf(TWO_ROUTES);
  RecordingDisplay display;
  kit::Stack<coord> path;
  kit::Map<coord, kit::Set<int>> deadStates;
  EXPECT_FALSE(findPath(display, grid, " IXV", 0, {1, 0}, path, deadStates));
  // Cells looked at but never entered (off the grid, or the wrong character) get no key.
  EXPECT_EQ(deadStates.size(), 4);
  const std::vector<std::pair<coord, int>> failed = {
      {{1, 0}, 0}, {{0, 0}, 1}, {{1, 1}, 1}, {{0, 1}, 2}};
  for (const auto& [cell, index] : failed) {
    ASSERT_TRUE(deadStates.containsKey(cell)) << cell;
    EXPECT_EQ(deadStates.at(cell).size(), 1) << cell;
    EXPECT_TRUE(deadStates.at(cell).contains(index)) << cell;
  }
  for (const coord& cell : std::vector<coord>{{0, 2}, {1, 2}, {-1, 0}, {2, 0}, {1, -1}})
    EXPECT_FALSE(deadStates.containsKey(cell)) << cell;
}

TEST(Search, SuccessfulSearchLeavesNoDeadStates) {
  // Every cell of the walk passes the dead-state test on its way in; that test adds nothing.
  const auto grid = gridOf({
      "XIV",
      "V X",
  });
  RecordingDisplay display;
  kit::Stack<coord> path;
  kit::Map<coord, kit::Set<int>> deadStates;
  EXPECT_TRUE(findPath(display, grid, " I I", 0, {1, 1}, path, deadStates));
  EXPECT_TRUE(deadStates.isEmpty());
  EXPECT_FALSE(deadStates.containsKey({1, 1}));
  EXPECT_FALSE(deadStates.containsKey({0, 1}));
}

TEST(Search, RecordedDeadStateBlocksOnlyItsOwnIndex) {
  const auto grid = gridOf({
      "XIV",
      "V X",
  });
  struct Case {
    int deadIndex;  // recorded for the I at (0, 1) before the search
    bool solved;
    std::vector<Event> events;
  };
  const std::vector<Case> cases = {
      // The pair (0, 1) at 1 is dead: the start is entered, the I never.
      {1, false, {mark(1, 1), deadEnd(1, 1), unmark(1, 1)}},
      // The pair (0, 1) at 3 is dead: the walk gets two cells deep and then gives up.
      {3,
       false,
       {mark(1, 1), mark(0, 1), mark(1, 1), deadEnd(1, 1), unmark(1, 1), deadEnd(0, 1),
        unmark(0, 1), deadEnd(1, 1), unmark(1, 1)}},
      // An index of the same cell that the search never reaches changes nothing.
      {5, true, {mark(1, 1), mark(0, 1), mark(1, 1), mark(0, 1)}},
  };
  for (const Case& c : cases) {
    RecordingDisplay display;
    kit::Stack<coord> path;
    kit::Map<coord, kit::Set<int>> deadStates;
    deadStates[{0, 1}].add(c.deadIndex);
    EXPECT_EQ(findPath(display, grid, " I I", 0, {1, 1}, path, deadStates), c.solved)
        << "dead index " << c.deadIndex;
    EXPECT_EQ(display.events, c.events) << "dead index " << c.deadIndex;
    EXPECT_EQ(path.size(), c.solved ? 4 : 0);
  }
}

TEST(Search, TriesNorthThenEastThenSouthThenWest) {
  // Each neighbour of the start that holds an I finishes " I"; the first direction that has
  // one wins. The walk's last cell may lie on the top edge: the step past the end of the text
  // is not checked against the grid.
  struct Case {
    std::vector<std::string> rows;
    coord expectedEnd;
  };
  const std::vector<Case> cases = {
      {{"XIXX", "I IX", "XIXX"}, {0, 1}},
      {{"XVXX", "I IX", "XIXX"}, {1, 2}},
      {{"XVXX", "I VX", "XIXX"}, {2, 1}},
      {{"XVXX", "I VX", "XXXX"}, {1, 0}},
  };
  for (const Case& c : cases) {
    const auto grid = gridOf(c.rows);
    RecordingDisplay display;
    kit::Stack<coord> path;
    ASSERT_TRUE(solvePuzzle(display, grid, " I", {1, 1}, path)) << c.expectedEnd;
    EXPECT_EQ(display.events, (std::vector<Event>{mark(1, 1), {Call::Mark, c.expectedEnd}}));
    EXPECT_EQ(popAll(path), (std::vector<coord>{{1, 1}, c.expectedEnd}));
  }
}

TEST(Search, NorthIsPreferredOverEastWhenBothLeadToAWalk) {
  // " IV" can go north then east, or east then north; both end on the V at (0, 1).
  const auto bothRoutes = gridOf({
      "IVX",
      " IV",
  });
  RecordingDisplay display;
  kit::Stack<coord> path;
  ASSERT_TRUE(solvePuzzle(display, bothRoutes, " IV", {1, 0}, path));
  EXPECT_EQ(popAll(path), (std::vector<coord>{{1, 0}, {0, 0}, {0, 1}}));
  EXPECT_EQ(display.events, (std::vector<Event>{mark(1, 0), mark(0, 0), mark(0, 1)}));

  // Without the northern I the eastern route is found, so it was a real alternative.
  const auto eastOnly = gridOf({
      "XVX",
      " IV",
  });
  RecordingDisplay eastDisplay;
  ASSERT_TRUE(solvePuzzle(eastDisplay, eastOnly, " IV", {1, 0}, path));
  EXPECT_EQ(popAll(path), (std::vector<coord>{{1, 0}, {1, 1}, {0, 1}}));
}

TEST(Search, StartOutsideTheGridFailsWithoutFeedback) {
  const auto grid = gridOf({
      "     ",
      "  I  ",
      "     ",
  });
  const std::vector<coord> starts = {{-1, 0}, {0, -1}, {-1, -1}, {3, 0},       {0, 5},
                                     {3, 5},  {2, 5},  {3, 4},   {INT_MIN, 0}, {0, INT_MAX}};
  for (const coord& start : starts) {
    RecordingDisplay display;
    kit::Stack<coord> path;
    EXPECT_FALSE(solvePuzzle(display, grid, NUMERAL_SEQUENCE, start, path)) << start;
    EXPECT_TRUE(display.events.empty()) << start;
    EXPECT_TRUE(path.isEmpty()) << start;
  }
}

TEST(Search, StartNotHoldingABlankFailsWithoutFeedback) {
  // Only an exact blank starts the text: no other character, lower case or control code will do.
  for (char ch : {'I', 'X', 'V', 'L', 'i', '\t', '\0', '_'}) {
    auto grid = gridOf({
        "I I I",
        " ? I ",
    });
    grid[1][2] = ch;
    RecordingDisplay display;
    kit::Stack<coord> path;
    EXPECT_FALSE(solvePuzzle(display, grid, NUMERAL_SEQUENCE, {1, 2}, path)) << int(ch);
    EXPECT_TRUE(display.events.empty()) << int(ch);
    EXPECT_TRUE(path.isEmpty()) << int(ch);
  }
}

TEST(Search, EmptyTextSucceedsAtOnceWithoutFeedback) {
  const auto grid = gridOf({"  ", "  ", "  "});
  for (const coord& start : std::vector<coord>{{0, 0}, {-4, 9}}) {
    RecordingDisplay display;
    kit::Stack<coord> path;
    path.push({7, 7});
    EXPECT_TRUE(solvePuzzle(display, grid, "", start, path)) << start;
    EXPECT_TRUE(display.events.empty()) << start;
    EXPECT_EQ(popAll(path), (std::vector<coord>{{7, 7}})) << start;
  }
}

TEST(Search, ErrorFromTheDisplayPassesThrough) {
  struct FailingDisplay : RecordingDisplay {
    void markOnPath(const coord& cell) {
      if (count(Call::Mark) == 2)
        kit::raiseError("display gave up");
      RecordingDisplay::markOnPath(cell);
    }
  };
  const auto grid = gridOf({
      "XIV",
      "V X",
  });
  FailingDisplay display;
  kit::Stack<coord> path;
  try {
    solvePuzzle(display, grid, " I I", {1, 1}, path);
    FAIL() << "no error";
  } catch (const kit::ErrorException& error) {
    EXPECT_EQ(error.message(), "display gave up");
  }
  EXPECT_EQ(display.events, (std::vector<Event>{mark(1, 1), mark(0, 1)}));
  EXPECT_TRUE(path.isEmpty());
}

// --- Whole searches -------------------------------------------------------------------------

// Checks everything a finished search must satisfy, whatever its outcome: the feedback calls
// nest, each failed entry is closed by markDeadEnd then unmarkCell, no (cell, index) pair is
// entered twice, and on success the marked cells and the path are the first walk in direction
// order. Returns the number of dead ends.
int checkWholeSearch(const kit::Grid<char>& grid, const std::string& text, const coord& start,
                     bool expectSolved) {
  RecordingDisplay display;
  kit::Stack<coord> path;
  const bool solved = solvePuzzle(display, grid, text, start, path);
  EXPECT_EQ(solved, expectSolved);

  std::vector<coord> active;  // the current walk; its length is the index of the next entry
  std::map<std::pair<coord, int>, int> entries;
  const std::vector<Event>& events = display.events;
  for (std::size_t i = 0; i < events.size(); i++) {
    const Event& event = events[i];
    switch (event.call) {
      case Call::Mark: {
        const int index = static_cast<int>(active.size());
        EXPECT_LT(index, static_cast<int>(text.size()));
        EXPECT_EQ(grid.get(event.cell.row, event.cell.col), text[static_cast<std::size_t>(index)])
            << event.cell << " at " << index;
        if (!active.empty()) {
          EXPECT_TRUE(orthogonalNeighbours(active.back(), event.cell));
        }
        const int timesEntered = ++entries[{event.cell, index}];
        EXPECT_EQ(timesEntered, 1) << event.cell << " entered twice at " << index;
        active.push_back(event.cell);
        break;
      }
      case Call::DeadEnd:
        // A dead end is always the newest cell of the walk, and is unmarked right after.
        EXPECT_TRUE(!active.empty() && active.back() == event.cell) << "event " << i;
        EXPECT_TRUE(i + 1 < events.size() && events[i + 1] == (Event{Call::Unmark, event.cell}))
            << "event " << i;
        break;
      case Call::Unmark:
        EXPECT_TRUE(i > 0 && events[i - 1] == (Event{Call::DeadEnd, event.cell})) << "event " << i;
        if (!active.empty())
          active.pop_back();
        break;
    }
  }
  EXPECT_EQ(active, display.markedCells());

  const int deadEnds = display.count(Call::DeadEnd);
  const std::vector<coord> walk = popAll(path);
  if (solved) {
    // Every entry either failed or is a cell of the walk.
    EXPECT_EQ(display.count(Call::Mark), deadEnds + static_cast<int>(text.size()));
    EXPECT_EQ(active, walk);
    EXPECT_EQ(walk, firstWalk(grid, text, start));
    EXPECT_EQ(walk.size(), text.size());
    std::string spelled;
    for (std::size_t k = 0; k < walk.size(); k++) {
      spelled += grid.get(walk[k].row, walk[k].col);
      if (k > 0) {
        EXPECT_TRUE(orthogonalNeighbours(walk[k - 1], walk[k])) << "step " << k;
      }
    }
    EXPECT_EQ(spelled, text);
    if (!walk.empty()) {
      EXPECT_EQ(walk.front(), start);
    }
  } else {
    EXPECT_EQ(display.count(Call::Mark), deadEnds);
    EXPECT_TRUE(active.empty());
    EXPECT_TRUE(walk.empty());
    EXPECT_TRUE(firstWalk(grid, text, start).empty());
  }
  return deadEnds;
}

TEST(WholeSearch, ManyRoutesWithNoVFailAfterTryingEveryPairOnce) {
  // Pairs of I between blanks spell " I II III" along many routes, but no V exists.
  const auto grid = gridOf({
      " II II ",
      "I  I  I",
      " II II ",
      "I  I  I",
  });
  const int deadEnds = checkWholeSearch(grid, NUMERAL_SEQUENCE, {0, 0}, false);
  EXPECT_GT(deadEnds, 20) << "too few dead ends to prove anything";
}

TEST(WholeSearch, SmallGridsSolveWithTheFirstWalkInDirectionOrder) {
  struct Case {
    std::vector<std::string> rows;
    std::string text;
    coord start;
    bool solved;
  };
  const std::vector<Case> cases = {
      {{"IVX", " IV"}, " IV", {1, 0}, true},
      {{" II ", "  V ", "XXXX"}, " I II III IV ", {0, 0}, true},
      {{" II ", "  V ", "XXXX"}, " I II III IV V ", {0, 0}, true},
      // VI can only end on the blank at (0, 3), which has no V next to it.
      {{" II ", "  V ", "XXXX"}, " I II III IV V VI VII ", {0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    checkWholeSearch(gridOf(c.rows), c.text, c.start, c.solved);
  }
}

// The puzzles shipped with the program. Their dead-end counts fix how long the search takes
// to watch (each dead end shows for about 60 ms on top of the 20 ms of every entry), and the
// search is deterministic, so they are pinned exactly.
TEST(BundledPuzzles, SolveOrFailAsIntended) {
  struct Case {
    std::string file;
    bool solved;
    int deadEnds;
  };
  const std::string root = QUILLO_SOURCE_DIR;
  const std::vector<Case> cases = {
      {"quillo-puzzle.txt", true, 46},
      {"puzzles/small.txt", true, 55},
      {"puzzles/wide.txt", true, 48},
      {"puzzles/no-solution.txt", false, 116},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    kit::Grid<char> grid;
    coord start;
    ASSERT_NO_THROW(readPuzzleFile(grid, start, root + "/" + c.file));
    EXPECT_NE(grid.rowCount(), grid.colCount());
    EXPECT_EQ(checkWholeSearch(grid, NUMERAL_SEQUENCE, start, c.solved), c.deadEnds);
  }
}

TEST(BundledPuzzles, MainPuzzleIsAboutTenByTenAndShowsAFewDozenDeadEnds) {
  kit::Grid<char> grid;
  coord start;
  readPuzzleFile(grid, start, std::string(QUILLO_SOURCE_DIR) + "/quillo-puzzle.txt");
  EXPECT_EQ(grid.colCount(), 10);
  EXPECT_EQ(grid.rowCount(), 9);
  RecordingDisplay display;
  kit::Stack<coord> path;
  ASSERT_TRUE(solvePuzzle(display, grid, NUMERAL_SEQUENCE, start, path));
  const int deadEnds = display.count(Call::DeadEnd);
  EXPECT_GE(deadEnds, 20);
  EXPECT_LE(deadEnds, 80);
  // It looks like a real puzzle: nothing but blanks and numeral letters.
  for (int r = 0; r < grid.rowCount(); r++)
    for (int c = 0; c < grid.colCount(); c++)
      EXPECT_NE(std::string(" IVXL").find(grid.get(r, c)), std::string::npos) << r << ", " << c;
}

}  // namespace
