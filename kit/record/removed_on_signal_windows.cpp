// The Windows console ends the program on Ctrl+C from a thread of its own, where the file
// cannot be removed while it is open: nothing is done there.
#include "kit/record/removed_on_signal.h"

namespace kit {

TemporaryRemovedOnSignal::TemporaryRemovedOnSignal(const std::filesystem::path&) {}

TemporaryRemovedOnSignal::~TemporaryRemovedOnSignal() = default;

}  // namespace kit
