// The console on a POSIX system: a terminal on the standard file descriptors. Its title is
// set with an escape sequence in the output, which the entry writes itself.
#include <termios.h>
#include <unistd.h>

#include "kit/console.h"

namespace kit::console {

bool inputIsInteractive() {
  return isatty(STDIN_FILENO) != 0;
}

bool outputIsInteractive() {
  return isatty(STDOUT_FILENO) != 0;
}

void discardTypedInput() {
  tcflush(STDIN_FILENO, TCIFLUSH);
}

std::function<void(const std::string&)> titleSetter() {
  return {};
}

}  // namespace kit::console
