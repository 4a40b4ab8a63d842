// The main routine: the command line first, answered before any window opens; then the order
// of everything the user sees, from the greeting to the echo of the solution, in a window or
// recorded. Errors are not caught here; the kit reports them once this routine's objects (the
// window first among them, last destroyed) are gone, and a recording reports its own.
#include "driver/driver.h"

#include <iostream>

#include "common/coord.h"
#include "display/puzzle_display.h"
#include "driver/command_line.h"
#include "driver/record_show.h"
#include "driver/run_show.h"
#include "driver/settings.h"
#include "kit/grid.h"
#include "reader/puzzle_file.h"

const std::string PUZZLE_FILE = "quillo-puzzle.txt";

namespace {

// The run itself, on the named puzzle file; with explain, the inspector panel open from the
// start (for a recording, its text in the few colours a GIF frame has room for).
void solveAndShow(const std::string& puzzleFile, bool explain, bool recorded) {
  PuzzleDisplay display(windowOptionsFromEnvironment(), explain);
  display.setCrispPanelText(recorded);
  std::cout << "Welcome to the Quillo puzzle solver." << std::endl;

  kit::Grid<char> grid;
  coord start;
  readPuzzleFile(grid, start, puzzleFile);
  display.drawBoard(grid);

  // The prompt's line ends only once the user has clicked.
  std::cout << "Click the mouse anywhere to begin!" << std::flush;
  display.setPhase(RunPhase::WAITING_FOR_CLICK);
  display.waitForClick();
  std::cout << std::endl;

  runShow(display, grid, start, std::cout);
}

}  // namespace

kit::RunEnd programMain(const kit::Arguments& arguments) {
  const CommandLine commandLine = parseCommandLine(arguments);
  switch (commandLine.action) {
    case CommandLine::SHOW_HELP:
      std::cout << helpText() << std::flush;
      return kit::RunEnd::answered(0);
    case CommandLine::SHOW_VERSION:
      std::cout << PROGRAM_NAME << " " << PROGRAM_VERSION << std::endl;
      return kit::RunEnd::answered(0);
    case CommandLine::USAGE_ERROR:
      std::cerr << PROGRAM_NAME << ": " << commandLine.problem << "\n" << usageLine() << std::endl;
      return kit::RunEnd::answered(2);
    case CommandLine::RUN:
      break;
  }
  const ProgramOptions& options = commandLine.options;
  if (!options.recordFile.empty())
    return recordShow(options,
                      [&options] { solveAndShow(options.puzzleFile, options.explain, true); });
  solveAndShow(options.puzzleFile, options.explain, false);
  return kit::RunEnd::finished(0);
}
