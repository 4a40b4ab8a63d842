// Linked into each Windows program: while it runs, its console shows what it writes as UTF-8,
// the text its manifest makes every narrow string of the process (the command line among
// them), so that a file name quoted in a message comes out as it was typed. The console's own
// code page comes back as the program ends, since the console may be a command prompt's that
// goes on after it. Without a console there is nothing to set.
#include "kit/win32/windows_api.h"

namespace {

class Utf8Console {
 public:
  Utf8Console() : previous_(GetConsoleOutputCP()) {
    if (previous_ != 0 && previous_ != CP_UTF8)
      SetConsoleOutputCP(CP_UTF8);
  }
  ~Utf8Console() {
    if (previous_ != 0 && previous_ != CP_UTF8)
      SetConsoleOutputCP(previous_);
  }
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  UINT previous_;
};

const Utf8Console utf8Console;

}  // namespace
