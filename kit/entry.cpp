// The run around the program's main routine: errors are reported only after the routine has
// unwound (so its window is already closed), and the console is held open until Enter.
#include "kit/entry.h"

#include <exception>
#include <istream>
#include <ostream>
#include <string>

#include "kit/backend.h"
#include "kit/error.h"

namespace kit {
namespace {

void reportError(const std::string& message, const RunStreams& streams) {
  streams.err << "Error: " << message << std::endl;
  try {
    platform().showErrorBox("Error!", "Error: " + message);
  } catch (...) {
    // The console line above is the report; a box that cannot be shown adds nothing.
  }
}

// Holds the console open until the user presses Enter. Only a terminal is waited on: a
// pipe or file has no user behind it, and a pipe held open would block for ever.
void waitForEnter(const RunStreams& streams) {
  if (streams.outIsTerminal) {
    streams.out << "\033]0;Press [Enter] to exit\007" << std::flush;
  }
  if (streams.inIsTerminal) {
    std::string line;
    std::getline(streams.in, line);
  }
}

}  // namespace

int runProgram(const std::function<int()>& mainRoutine, const RunStreams& streams) {
  bool windowClosed = false;
  try {
    mainRoutine();
  } catch (const WindowClosed&) {
    // The user closed the graphics window: the run is over and nothing went wrong.
    windowClosed = true;
  } catch (const ErrorException& error) {
    reportError(error.message(), streams);
  } catch (const std::exception& error) {
    reportError(error.what(), streams);
  } catch (...) {
    reportError("the program stopped on an unexpected error", streams);
  }
  streams.out << std::flush;
  if (!windowClosed)
    waitForEnter(streams);
  return 0;
}

}  // namespace kit
