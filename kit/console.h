// The process's console as the system it runs on sees it: standard streams that are there at
// all, whether standard input and output are an interactive console, how to drop what was
// typed there and nobody has read, and how to set its title. main() builds the run's streams from
// these; the build's backend supplies them (a POSIX terminal, or a Windows console).
#pragma once

#include <functional>
#include <string>

namespace kit::console {

// Gives each of standard input, output and error that is closed the null device instead, so
// that no file the program opens later takes its number and gets the console's text or the
// console's reading. Empty when done, or why it could not be done.
std::string openClosedStandardStreams();

bool inputIsInteractive();
bool outputIsInteractive();
// Drops the keys typed at the console that nothing has read yet.
void discardTypedInput();
// Sets the console window's title through the system's console interface; empty where a
// terminal's title is set with an escape sequence in the output instead.
std::function<void(const std::string&)> titleSetter();

}  // namespace kit::console
