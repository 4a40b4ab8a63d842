// The path search: finds a walk through the character grid, one orthogonal step at a time,
// whose cells spell a given text, by depth-first backtracking with a memo of failed states.
// Every step is reported to a display so the search can be watched as it runs.
//
// The search is a template over the display type: the program passes its board window, whose
// feedback operations are ordinary (non-virtual) member functions, and the tests pass a
// display that records the calls. Any type with markOnPath, markDeadEnd and unmarkCell taking
// a const coord& will do. A display that also has noteCall(const coord&, int, CallEvent) is
// told of every call of the search and how it ended, which is what a trace or an explanation
// of the search needs; the others pay nothing for it.
#pragma once

#include <string>

#include "common/coord.h"
#include "kit/grid.h"
#include "kit/map.h"
#include "kit/stack.h"

// The upper-case Roman numeral for n (1 to 3999) in the usual subtractive form.
inline std::string romanNumeral(int n) {
  static constexpr struct {
    int value;
    const char* letters;
  } ROMAN_STEPS[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                     {90, "XC"},  {50, "L"},   {40, "XL"}, {10, "X"},   {9, "IX"},
                     {5, "V"},    {4, "IV"},   {1, "I"}};
  std::string numeral;
  for (const auto& step : ROMAN_STEPS) {
    while (n >= step.value) {
      numeral += step.letters;
      n -= step.value;
    }
  }
  return numeral;
}

// The text a solution spells: a blank before each numeral from 1 to last, and one more blank
// after the last numeral.
inline std::string numeralSequence(int last) {
  std::string text;
  for (int n = 1; n <= last; n++) {
    text += ' ';
    text += romanNumeral(n);
  }
  text += ' ';
  return text;
}

// The numerals from I to XL (one to forty), 183 characters.
inline const std::string NUMERAL_SEQUENCE = numeralSequence(40);

// The neighbour of cell one step in dir. No bounds are checked; any value other than the
// four directions leaves the cell as it is.
inline coord adjacentCell(const coord& cell, Direction dir) {
  switch (dir) {
    case NORTH:
      return {cell.row - 1, cell.col};
    case EAST:
      return {cell.row, cell.col + 1};
    case SOUTH:
      return {cell.row + 1, cell.col};
    case WEST:
      return {cell.row, cell.col - 1};
  }
  return cell;
}

// What became of one call of the search, as told to a display that asks: END, the text was
// already complete; OUTSIDE, the cell is off the board; LETTER, the cell holds another
// character than the one sought; MEMO, the memo knew the pair to be dead; ENTER, the cell was
// entered (told before markOnPath); DEAD, that entry has failed (told before markDeadEnd).
enum class CallEvent { END, OUTSIDE, LETTER, MEMO, ENTER, DEAD };

template <typename Display>
inline void noteCall(Display& display, const coord& cell, int index, CallEvent event) {
  if constexpr (requires { display.noteCall(cell, index, event); })
    display.noteCall(cell, index, event);
}

// True when a walk spelling sequence from position index to its end can start at cell; the
// walk's cells are then pushed onto path, last cell first, so cell ends up on top.
// deadStates remembers every (cell, index) whose entry has failed. Because the outcome for a
// pair does not depend on how the walk got there (a walk may revisit cells freely), a pair
// found dead once is refused at once, with no feedback, every later time.
template <typename Display>
bool findPath(Display& display, const kit::Grid<char>& grid, const std::string& sequence, int index,
              const coord& cell, kit::Stack<coord>& path,
              kit::Map<coord, kit::Set<int>>& deadStates) {
  // The whole text has been spelled; this cell is one past the end of the walk.
  if (index == static_cast<int>(sequence.length())) {
    noteCall(display, cell, index, CallEvent::END);
    return true;
  }
  if (!grid.inRange(cell.row, cell.col)) {
    noteCall(display, cell, index, CallEvent::OUTSIDE);
    return false;
  }
  if (grid.get(cell.row, cell.col) != sequence[static_cast<std::size_t>(index)]) {
    noteCall(display, cell, index, CallEvent::LETTER);
    return false;
  }
  // Look the key up first so that asking about a cell never creates an entry for it.
  if (deadStates.containsKey(cell) && deadStates.at(cell).contains(index)) {
    noteCall(display, cell, index, CallEvent::MEMO);
    return false;
  }

  noteCall(display, cell, index, CallEvent::ENTER);
  display.markOnPath(cell);
  for (Direction dir = NORTH; dir <= WEST; dir++) {
    const coord neighbor = adjacentCell(cell, dir);
    if (findPath(display, grid, sequence, index + 1, neighbor, path, deadStates)) {
      path.push(cell);
      return true;
    }
  }
  noteCall(display, cell, index, CallEvent::DEAD);
  display.markDeadEnd(cell);
  display.unmarkCell(cell);
  deadStates[cell].add(index);
  return false;
}

// True when a walk spelling sequence starts at start; the walk is then on path with the start
// cell on top. On failure path is left as it was.
template <typename Display>
bool solvePuzzle(Display& display, const kit::Grid<char>& grid, const std::string& sequence,
                 const coord& start, kit::Stack<coord>& path) {
  // The memo only grows and goes at once when the search ends, so it lives in a pool of its
  // own: its thousands of small sets cost no allocation each, and nothing is freed one by one.
  kit::Pool pool;
  kit::Map<coord, kit::Set<int>> deadStates(pool);
  return findPath(display, grid, sequence, 0, start, path, deadStates);
}
