// The process entry: the kit owns main(). It makes standard output unbuffered, calls the
// program's main routine once with the command line's arguments, ends a console line the routine
// left open if the run is cut short, reports any error after the routine's objects are gone,
// then waits for Enter at the console and ends with the status the routine returned (0 after an
// error or a closed window). A routine that only answered its command line (a usage text, a
// usage error), or ran with no one to watch it, ends at once, without the wait.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace kit {

// The command line's arguments, the program's own name left out.
using Arguments = std::vector<std::string>;

// What the main routine hands back to the entry when it returns.
struct RunEnd {
  int status = 0;
  // Whether the console is held open until Enter: after a run that showed the program, so its
  // story can be read; not after an answer to the command line alone.
  bool holdConsole = true;

  // The end of a run of the program itself.
  static RunEnd finished(int status) { return {status, true}; }
  // The end of a run that only answered its command line and showed nothing else.
  static RunEnd answered(int status) { return {status, false}; }
  // The end of a run with no one at the console to read it (a recording made without a
  // window): nothing to hold.
  static RunEnd unattended(int status) { return {status, false}; }
};

}  // namespace kit

// The program's main routine, defined by the program.
kit::RunEnd programMain(const kit::Arguments& arguments);

namespace kit {

struct RunStreams {
  std::istream& in;
  std::ostream& out;  // the stream the main routine writes its console lines to
  std::ostream& err;
  bool inIsTerminal;
  bool outIsTerminal;
  // Drops whatever was typed at the terminal and not yet read; called only when in is one.
  std::function<void()> discardTypedInput = {};
};

// The whole run around a main routine; returns the process exit status.
int runProgram(const std::function<RunEnd(const Arguments&)>& mainRoutine,
               const Arguments& arguments, const RunStreams& streams);

}  // namespace kit
