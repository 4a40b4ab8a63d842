// The show after the click: the search on the board, and, once it has found a walk, the pause
// on the walk found, the clean board and the walk played back while its characters are echoed
// on the console. The program runs it, and so do the benches, so that what they time is the
// program's own show.
#pragma once

#include <functional>
#include <ostream>

#include "common/coord.h"
#include "display/puzzle_display.h"
#include "kit/grid.h"
#include "kit/stack.h"

// Makes the search: fills path with the walk found, start cell on top, and says whether it
// found one. The program's own is solvePuzzle on the board window.
using ShowSearch = std::function<bool(kit::Stack<coord>& path)>;

// Runs the show on display, whose board shows grid, from start, writing its console text to
// console; search, when given, makes the search in place of the program's own. Returns
// whether a walk was found.
bool runShow(PuzzleDisplay& display, const kit::Grid<char>& grid, const coord& start,
             std::ostream& console, const ShowSearch& search = {});
