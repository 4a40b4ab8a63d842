// The main routine: the order of everything the user sees, from the greeting to the echo of
// the solution. Errors are not caught here; the kit reports them once this routine's
// objects (the window first among them, last destroyed) are gone.
#include "driver/driver.h"

#include <iostream>

#include "common/coord.h"
#include "display/puzzle_display.h"
#include "driver/puzzle_file.h"
#include "driver/settings.h"
#include "kit/grid.h"
#include "kit/stack.h"
#include "search/path_search.h"

const std::string PUZZLE_FILE = "quillo-puzzle.txt";

int programMain() {
  PuzzleDisplay display(windowOptionsFromEnvironment());
  std::cout << "Welcome to the Quillo puzzle solver." << std::endl;

  kit::Grid<char> grid;
  coord start;
  readPuzzleFile(grid, start, PUZZLE_FILE);
  display.drawBoard(grid);

  // The prompt's line ends only once the user has clicked.
  std::cout << "Click the mouse anywhere to begin!" << std::flush;
  display.setPhase(RunPhase::WAITING_FOR_CLICK);
  display.waitForClick();
  std::cout << std::endl;

  kit::Stack<coord> path;
  display.setPhase(RunPhase::SEARCHING);
  if (solvePuzzle(display, grid, NUMERAL_SEQUENCE, start, path)) {
    display.setPhase(RunPhase::SOLVED);
    std::cout << "A solution was found.  Watch!" << std::endl;
    std::cout << std::endl;
    display.pause(1000);
    display.drawBoard(grid);
    display.setPhase(RunPhase::PLAYING_BACK);
    // The start cell is on top, so the cells come off in walking order.
    while (!path.isEmpty()) {
      const coord cell = path.pop();
      display.showSolutionStep(cell);
      std::cout << grid[cell.row][cell.col] << std::flush;
    }
    std::cout << std::endl;
  } else {
    display.setPhase(RunPhase::NO_SOLUTION);
    std::cout << "No solution could be found." << std::endl;
  }
  return 0;
}
