// The process entry: the kit owns main(). It makes standard output unbuffered, calls the
// program's main routine once, ends a console line the routine left open if the run is cut
// short, reports any error after the routine's objects are gone, then waits for Enter at the
// console and ends with status 0.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

// The program's main routine, defined by the program.
int programMain();

namespace kit {

struct RunStreams {
  std::istream& in;
  std::ostream& out;  // the stream the main routine writes its console lines to
  std::ostream& err;
  bool inIsTerminal;
  bool outIsTerminal;
  // Drops whatever was typed at the terminal and not yet read; called only when in is one.
  std::function<void()> discardTypedInput = {};
  // Sets the console window's title where the system has an interface for it; without one,
  // a terminal on out gets the title as an escape sequence.
  std::function<void(const std::string&)> setConsoleTitle = {};
};

// The whole run around a main routine; returns the process exit status (always 0).
int runProgram(const std::function<int()>& mainRoutine, const RunStreams& streams);

}  // namespace kit
