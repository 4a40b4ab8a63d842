// A show recorded as an animated GIF instead of shown on a screen. The recording is a platform
// of its own: its window keeps every presented picture and the time it stood, and its waits
// return at once, so a show runs as fast as it can be encoded and needs no display. Each timed
// wait shows its picture for that wait, in a frame of its own where the picture changed and
// lengthening the frame before where it did not; a wait for a click is answered with a click
// once the picture has stood RECORDED_CLICK_MS; the last picture stands RECORDED_LAST_MS.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

namespace kit {

class Platform;

// How long the pictures stand that no pause times: the one a click ends, and the last.
inline constexpr double RECORDED_CLICK_MS = 1000;
inline constexpr double RECORDED_LAST_MS = 2000;

// The delay a GIF gives a picture that stood this many milliseconds: hundredths of a second,
// to the nearest whole millisecond first, then to the nearest hundredth; never below 2, the
// least that viewers honour (they stretch shorter delays to a tenth of a second or more), and
// never beyond the format's 65535.
int gifDelay(double milliseconds);

// What a recording tells, after each frame it writes, of its progress: the milliseconds its
// pictures have stood so far, the last one's included.
using RecordingProgress = std::function<void(double recordedMs)>;
// Sets what every recording made from now on tells of its progress; empty, the default, for
// none. A progress bar is drawn from it.
void setRecordingProgress(RecordingProgress progress);

// What a recording and its platform share; defined with them.
struct RecordingState;

class GifRecording {
 public:
  // Creates the temporary file beside target that the recording is written to, so that
  // target is only replaced by a complete recording. On POSIX systems a symbolic link is
  // followed (the file it points to is replaced, the link stays), and a file replaced hands on
  // its permissions, and its owner where the process may give it away. Raises ErrorException,
  // leaving what is there untouched, when target cannot be written: anything but a regular
  // file (a directory, a device, a named pipe, none of which is opened), a folder that does
  // not exist or cannot be written, a file that cannot be replaced.
  explicit GifRecording(const std::filesystem::path& target);
  // A recording that was not finished removes its temporary file: nothing is left behind.
  ~GifRecording();
  GifRecording(const GifRecording&) = delete;
  GifRecording& operator=(const GifRecording&) = delete;

  // A platform whose window records into this recording (one window only; a second raises
  // ErrorException). Its fonts are the build's own rasterizer's, which needs no display; it
  // has no error box.
  std::unique_ptr<Platform> platform();

  // Adds the last picture, held RECORDED_LAST_MS, completes the file and moves it onto
  // target, replacing what was there. Raises ErrorException when no window was recorded or
  // the file could not be written; the temporary file is then removed.
  void finish();

 private:
  std::shared_ptr<RecordingState> state_;
};

// While it lives, the kit's platform is one that records into recording; the build's own comes
// back when it goes, however the show ends.
class RecordingInstalled {
 public:
  explicit RecordingInstalled(GifRecording& recording);
  ~RecordingInstalled();
  RecordingInstalled(const RecordingInstalled&) = delete;
  RecordingInstalled& operator=(const RecordingInstalled&) = delete;
};

}  // namespace kit
