// main() in the browser: unbuffered standard output, the arguments the page passes (none,
// today), no console to wait on (the page offers to run again instead), then the kit's run
// around the program, and the page told it ended.
#include <cstdio>
#include <iostream>

#include "kit/entry.h"
#include "kit/web/web_platform.h"

int main(int argc, char** argv) {
  // Every character reaches the page's console pane at once, so the echo keeps pace.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::cout.setf(std::ios::unitbuf);
  const kit::RunStreams streams{std::cin, std::cout, std::cerr, false, false};
  const kit::Arguments arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = kit::runProgram(programMain, arguments, streams);
  kit::reportRunEnded(status);
  return status;
}
