// The console on a POSIX system: a terminal on the standard file descriptors. Its title is
// set with an escape sequence in the output, which the entry writes itself.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kit/console.h"

namespace kit::console {

std::string openClosedStandardStreams() {
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF)
      continue;
    // A new file takes the lowest free number, which is this one, the lower ones being open by
    // now. Not close-on-exec: a standard stream is handed on to any program started.
    const int opened = ::open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened < 0)
      return std::string("Cannot open /dev/null for a closed standard stream: ") +
             std::strerror(errno);
    if (opened != stream) {
      ::dup2(opened, stream);
      ::close(opened);
    }
  }
  return {};
}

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
