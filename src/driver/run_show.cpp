// The show after the click, from the search to the echo of the walk played back.
#include "driver/run_show.h"

#include "search/path_search.h"

bool runShow(PuzzleDisplay& display, const kit::Grid<char>& grid, const coord& start,
             std::ostream& console, const ShowSearch& search) {
  kit::Stack<coord> path;
  display.setPhase(RunPhase::SEARCHING);
  const bool found =
      search ? search(path) : solvePuzzle(display, grid, NUMERAL_SEQUENCE, start, path);
  if (!found) {
    display.setPhase(RunPhase::NO_SOLUTION);
    console << "No solution could be found." << std::endl;
    return false;
  }
  display.setPhase(RunPhase::SOLVED);
  console << "A solution was found.  Watch!" << std::endl;
  console << std::endl;
  display.pauseOnSolution();
  display.drawBoard(grid);
  display.setPhase(RunPhase::PLAYING_BACK);
  // The start cell is on top, so the cells come off in walking order.
  while (!path.isEmpty()) {
    const coord cell = path.pop();
    display.showSolutionStep(cell);
    console << grid[cell.row][cell.col] << std::flush;
  }
  console << std::endl;
  return true;
}
