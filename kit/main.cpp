// main() itself: standard streams that are there, unbuffered standard output, and the console
// as the system sees it (which streams are interactive, how to drop what was typed, how to set
// the title), then the kit's run around the program with its arguments, whose status is the
// process's.
#include <cstdio>
#include <iostream>
#include <string>

#include "kit/console.h"
#include "kit/entry.h"

int main(int argc, char** argv) {
  // Before any file is opened: one that took the number of a closed standard stream would be
  // written to as the console.
  if (const std::string problem = kit::console::openClosedStandardStreams(); !problem.empty()) {
    std::cerr << "Error: " << problem << std::endl;
    return 1;
  }
  // Every character reaches the console at once, so the echo keeps pace with the board.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::cout.setf(std::ios::unitbuf);
  const kit::RunStreams streams{std::cin,
                                std::cout,
                                std::cerr,
                                kit::console::inputIsInteractive(),
                                kit::console::outputIsInteractive(),
                                kit::console::discardTypedInput,
                                kit::console::titleSetter()};
  const kit::Arguments arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return kit::runProgram(programMain, arguments, streams);
}
