// The recording where the build has no GIF encoder (the Windows build: Debian has no giflib
// for mingw-w64). A recording refuses to start, naming the file and the reason, so that
// --record ends with the reader's usual "Error: ..." report and leaves no file behind.
#include <memory>
#include <string>

#include "kit/error.h"
#include "kit/record/gif_recording.h"

namespace kit {
namespace {

[[noreturn]] void refuse(const std::filesystem::path& target) {
  raiseError("Cannot write the recording \"" + target.string() +
             "\": this build of the program cannot record (it has no GIF encoder)");
}

}  // namespace

struct RecordingState {
  std::filesystem::path target;
};

GifRecording::GifRecording(const std::filesystem::path& target) {
  refuse(target);
}

GifRecording::~GifRecording() = default;

std::unique_ptr<Platform> GifRecording::platform() {
  refuse(state_->target);
}

void GifRecording::finish() {
  refuse(state_->target);
}

}  // namespace kit
