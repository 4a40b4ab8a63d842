// main() itself: unbuffered standard output, which standard streams are terminals and how to
// drop what was typed at the console, then the kit's run around the program with its
// arguments, whose status is the process's.
#include <cstdio>
#include <iostream>

#include "kit/entry.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>
#define QUILLO_ISATTY _isatty
#else
#include <termios.h>
#include <unistd.h>
#define QUILLO_ISATTY isatty
#endif

namespace {

// Drops the keys typed at the console that nothing has read yet.
void discardTypedInput() {
#ifdef _WIN32
  FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
#else
  tcflush(STDIN_FILENO, TCIFLUSH);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // Every character reaches the console at once, so the echo keeps pace with the board.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::cout.setf(std::ios::unitbuf);
  const kit::RunStreams streams{
      std::cin,         std::cout, std::cerr, QUILLO_ISATTY(0) != 0, QUILLO_ISATTY(1) != 0,
      discardTypedInput};
  const kit::Arguments arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return kit::runProgram(programMain, arguments, streams);
}
