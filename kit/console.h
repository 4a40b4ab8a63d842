// The process's console as the system it runs on sees it: whether standard input and output
// are an interactive console, how to drop what was typed there and nobody has read, and how
// to set its title. main() builds the run's streams from these; the build's backend supplies
// them (a POSIX terminal, or a Windows console).
#pragma once

#include <functional>
#include <string>

namespace kit::console {

bool inputIsInteractive();
bool outputIsInteractive();
// Drops the keys typed at the console that nothing has read yet.
void discardTypedInput();
// Sets the console window's title through the system's console interface; empty where a
// terminal's title is set with an escape sequence in the output instead.
std::function<void(const std::string&)> titleSetter();

}  // namespace kit::console
