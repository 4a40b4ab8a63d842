// Supplies: a window that keeps every picture as a GIF frame and answers the click wait with a
// click, text from the build's rasterizer, a clock moved by the pauses. Lacks: a screen, keys,
// an error box and a step control.
//
// The recording platform: a window that keeps what it is shown and makes each wait a frame of
// the GIF encoder, written through a file replaced only once the recording is complete. A
// write that fails (a full disk) is found when the recording finishes, so that it does not
// stop the show half way through a console line.
#include "kit/record/gif_recording.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "kit/error.h"
#include "kit/file_access.h"
#include "kit/file_name.h"
#include "kit/paced_clock_window.h"
#include "kit/platform.h"
#include "kit/record/gif_encoder.h"
#include "kit/record/removed_on_signal.h"

namespace kit {
namespace {

RecordingProgress& progressListener() {
  static RecordingProgress listener;
  return listener;
}

std::string refusalFor(const std::filesystem::path& target) {
  return "Cannot write the recording \"" + utf8FromPath(target) + "\": ";
}

}  // namespace

struct RecordingState {
  std::filesystem::path target;
  std::optional<TemporaryRemovedOnSignal> removedOnSignal;
  std::optional<FileReplacement> file;
  std::optional<GifEncoder> writer;
  // What the recording's window was last shown, and the part of it that changed since the
  // last frame was written.
  std::optional<Picture> canvas;
  PixelRect unwritten;
  RecordingProgress progress = progressListener();
  double recordedMs = 0;
  bool windowOpened = false;
  bool done = false;
  // Raised in a window's closing, which must not throw; raised again by finish.
  std::exception_ptr failure;

  void show(const Image& image, const PixelRect& changed) {
    const int width = image.width();
    if (!canvas) {
      const std::uint32_t* all = image.data();
      canvas = Picture{
          width, image.height(), {all, all + static_cast<std::ptrdiff_t>(width) * image.height()}};
      unwritten = {0, 0, width, image.height()};
      return;
    }
    for (int y = changed.top; y < changed.bottom; y++) {
      const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(y) * width + changed.left;
      std::copy(image.data() + start, image.data() + start + (changed.right - changed.left),
                canvas->pixels.begin() + start);
    }
    unwritten = unite(unwritten, changed);
  }

  void writeFrame(double milliseconds) {
    writer->addFrame(*canvas, unwritten, gifDelay(milliseconds));
    unwritten = {};
    recordedMs += milliseconds;
    if (progress)
      progress(recordedMs);
  }

  // The encoder first: closing it writes to the file.
  void removeTemporary() {
    writer.reset();
    if (file)
      file->discard();
    removedOnSignal.reset();
  }
};

namespace {

class RecordingWindow : public PacedClockWindow {
 public:
  explicit RecordingWindow(std::shared_ptr<RecordingState> state) : state_(std::move(state)) {}

  void present(const Image& image, const PixelRect& changed) override {
    presented();
    state_->show(image, changed);
    width_ = image.width();
    height_ = image.height();
  }

  void closing(const Image& image, const PixelRect& changed) override {
    try {
      state_->show(image, changed);
    } catch (...) {
      state_->failure = std::current_exception();
    }
  }

  void setTitle(const std::string&) override {}
  void discardPendingInput() override {}

  // A timed wait has stood its whole length at once; the click wait is answered by a press
  // and a release in the middle of the window, the picture having stood RECORDED_CLICK_MS.
  WindowEvent nextEvent(std::optional<Clock::time_point> deadline) override {
    if (deadline) {
      state_->writeFrame(runOut(*deadline));
      return {WindowEvent::TIMED_OUT};
    }
    pressed_ = !pressed_;
    if (pressed_) {
      state_->writeFrame(RECORDED_CLICK_MS);
      return {WindowEvent::MOUSE_PRESSED, width_ / 2, height_ / 2};
    }
    return {WindowEvent::MOUSE_RELEASED, width_ / 2, height_ / 2};
  }

 private:
  std::shared_ptr<RecordingState> state_;
  bool pressed_ = false;
  int width_ = 0;
  int height_ = 0;
};

class RecordingPlatform : public Platform {
 public:
  explicit RecordingPlatform(std::shared_ptr<RecordingState> state) : state_(std::move(state)) {}

  std::unique_ptr<PlatformWindow> openWindow(int, int, const std::string&) override {
    if (state_->windowOpened)
      raiseError("A recording holds one window only");
    state_->windowOpened = true;
    return std::make_unique<RecordingWindow>(state_);
  }

  void showErrorBox(const std::string&, const std::string&) override {}

 private:
  std::shared_ptr<RecordingState> state_;
};

}  // namespace

void setRecordingProgress(RecordingProgress progress) {
  progressListener() = std::move(progress);
}

GifRecording::GifRecording(const std::filesystem::path& target)
    : state_(std::make_shared<RecordingState>()) {
  RecordingState& state = *state_;
  state.target = target;
  // Guarded before it exists, so that no signal finds the file there and unguarded.
  state.file.emplace(target, refusalFor(target), [&](const std::filesystem::path& temporary) {
    if (temporary.empty())
      state.removedOnSignal.reset();
    else
      state.removedOnSignal.emplace(temporary);
  });
  state.writer.emplace(state.file->file(), refusalFor(target));
}

GifRecording::~GifRecording() {
  if (!state_->done)
    state_->removeTemporary();
}

std::unique_ptr<Platform> GifRecording::platform() {
  return std::make_unique<RecordingPlatform>(state_);
}

RecordingInstalled::RecordingInstalled(GifRecording& recording) {
  installPlatform(recording.platform());
}

RecordingInstalled::~RecordingInstalled() {
  installPlatform(nullptr);
}

void GifRecording::finish() {
  RecordingState& state = *state_;
  try {
    if (state.failure)
      std::rethrow_exception(state.failure);
    if (!state.canvas)
      raiseError(refusalFor(state.target) + "nothing was shown to record");
    state.writeFrame(RECORDED_LAST_MS);
    state.writer->close();
    state.file->commit();
    state.done = true;
    state.removedOnSignal.reset();
  } catch (...) {
    state.removeTemporary();
    throw;
  }
}

}  // namespace kit
