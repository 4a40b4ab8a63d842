// main() itself: unbuffered standard output, then the kit's run around the program.
#include <cstdio>
#include <iostream>

#include "kit/entry.h"

#ifdef _WIN32
#include <io.h>
#define QUILLO_ISATTY _isatty
#else
#include <unistd.h>
#define QUILLO_ISATTY isatty
#endif

int main() {
  // Every character reaches the console at once, so the echo keeps pace with the board.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::cout.setf(std::ios::unitbuf);
  const kit::RunStreams streams{std::cin, std::cout, std::cerr, QUILLO_ISATTY(0) != 0,
                                QUILLO_ISATTY(1) != 0};
  return kit::runProgram(programMain, streams);
}
