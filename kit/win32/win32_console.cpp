// The console on Windows. Standard input is a console only when the console accepts it as
// one: the C runtime's _isatty also says yes for the NUL device, which no user types into.
// The title goes through the console interface; with no console it fails quietly.
#include "kit/win32/windows_api.h"

#include "kit/console.h"
#include "kit/win32/win32_text.h"

namespace kit::console {
namespace {

bool isConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

// The C runtime keeps the numbers of the standard streams for them whether or not the process
// was given a handle for each, so a file opened later never takes one of them.
std::string openClosedStandardStreams() {
  return {};
}

bool inputIsInteractive() {
  return isConsole(STD_INPUT_HANDLE);
}

bool outputIsInteractive() {
  return isConsole(STD_OUTPUT_HANDLE);
}

void discardTypedInput() {
  FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
}

std::function<void(const std::string&)> titleSetter() {
  return [](const std::string& title) { SetConsoleTitleW(wideFromUtf8(title).c_str()); };
}

}  // namespace kit::console
