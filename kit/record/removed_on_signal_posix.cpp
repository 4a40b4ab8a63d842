// The temporary file removed on a POSIX signal. Only async-signal-safe calls are made in the
// handler, on a name copied in advance.
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>
#include <string>

#include "kit/record/removed_on_signal.h"

namespace kit {
namespace {

constexpr std::array<int, 4> SIGNALS{SIGINT, SIGTERM, SIGHUP, SIGPIPE};

char name[4096] = {};
std::array<struct sigaction, SIGNALS.size()> previous{};

void removeAndRaise(int signal) {
  if (name[0] != '\0')
    ::unlink(name);
  for (std::size_t i = 0; i < SIGNALS.size(); i++) {
    if (SIGNALS[i] == signal)
      sigaction(signal, &previous[i], nullptr);
  }
  ::raise(signal);
}

}  // namespace

TemporaryRemovedOnSignal::TemporaryRemovedOnSignal(const std::filesystem::path& temporary) {
  const std::string path = temporary.string();
  if (path.size() >= sizeof name)
    return;  // not expected: such a path could not have been opened
  std::memcpy(name, path.c_str(), path.size() + 1);
  for (std::size_t i = 0; i < SIGNALS.size(); i++) {
    sigaction(SIGNALS[i], nullptr, &previous[i]);
    // A signal the program was started ignoring (Ctrl+C in a background job) stays ignored.
    if (previous[i].sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_handler = removeAndRaise;
    sigemptyset(&action.sa_mask);
    sigaction(SIGNALS[i], &action, nullptr);
  }
  installed_ = true;
}

TemporaryRemovedOnSignal::~TemporaryRemovedOnSignal() {
  if (!installed_)
    return;
  for (std::size_t i = 0; i < SIGNALS.size(); i++)
    sigaction(SIGNALS[i], &previous[i], nullptr);
}

}  // namespace kit
