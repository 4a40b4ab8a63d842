// While a recording is written, a signal that ends the program (Ctrl+C, a closed terminal, a
// kill, a reader of the console output that went away) first removes its temporary file, so
// that nothing is left behind then either; the signal then does what it did before. One
// recording is written at a time. Where the system's signals cannot do that, nothing is done.
#pragma once

#include <filesystem>

namespace kit {

class TemporaryRemovedOnSignal {
 public:
  explicit TemporaryRemovedOnSignal(const std::filesystem::path& temporary);
  ~TemporaryRemovedOnSignal();
  TemporaryRemovedOnSignal(const TemporaryRemovedOnSignal&) = delete;
  TemporaryRemovedOnSignal& operator=(const TemporaryRemovedOnSignal&) = delete;

 private:
  bool installed_ = false;
};

}  // namespace kit
