// The recorded run: the recording platform installed for the show alone, the file completed
// once the show is over, and errors reported here, as a run with no one watching ends.
#include "driver/record_show.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <system_error>
#include <utility>

#include "kit/error.h"
#include "kit/file_name.h"
#include "kit/record/gif_recording.h"

namespace {

// While the show is recorded, a console line that cannot be written (standard output on a
// full disk, or a pipe whose reader went away while the program ignores SIGPIPE) ends the
// recording with an error, as any error does, so that no file is made of a show whose story
// was lost. A write that fails raises at once; a flush that fails is found once the show is
// over, as it may happen where nothing may raise (a stream flushes after each output).
class ConsoleWriteCheck : public std::streambuf {
 public:
  ConsoleWriteCheck(std::ostream& stream, std::string recordFile)
      : stream_(stream),
        target_(stream.rdbuf()),
        recordFile_(std::move(recordFile)),
        exceptions_(stream.exceptions()) {
    stream_.rdbuf(this);
    // A stream keeps what its buffer raises to itself unless it raises on a bad state.
    stream_.exceptions(std::ios::badbit);
  }
  ~ConsoleWriteCheck() override {
    stream_.rdbuf(target_);
    stream_.exceptions(exceptions_);
  }
  ConsoleWriteCheck(const ConsoleWriteCheck&) = delete;
  ConsoleWriteCheck& operator=(const ConsoleWriteCheck&) = delete;

  // Raises for a flush that failed during the show.
  void check() const {
    if (syncFailed_)
      fail(syncError_);
  }

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof()))
      return traits_type::not_eof(ch);
    errno = 0;
    if (traits_type::eq_int_type(target_->sputc(traits_type::to_char_type(ch)), traits_type::eof()))
      fail(errno);
    return ch;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    errno = 0;
    if (target_->sputn(text, count) != count)
      fail(errno);
    return count;
  }
  int sync() override {
    errno = 0;
    if (target_->pubsync() != 0 && !syncFailed_) {
      syncFailed_ = true;
      syncError_ = errno;
    }
    return 0;
  }

 private:
  [[noreturn]] void fail(int error) const {
    kit::raiseError("Cannot write the recording \"" + recordFile_ +
                    "\": error while writing the console text: " +
                    (error != 0 ? std::strerror(error) : "reason unknown"));
  }

  std::ostream& stream_;
  std::streambuf* target_;
  std::string recordFile_;
  std::ios::iostate exceptions_;
  bool syncFailed_ = false;
  int syncError_ = 0;
};

void record(const ProgramOptions& options, const std::function<void()>& show) {
  std::error_code error;
  // Moved into place at the end, the recording would put the puzzle it shows out of reach.
  const std::filesystem::path target = kit::pathFromUtf8(options.recordFile);
  if (std::filesystem::equivalent(target, kit::pathFromUtf8(options.puzzleFile), error)) {
    kit::raiseError("Cannot write the recording \"" + options.recordFile +
                    "\": it is the puzzle file");
  }
  kit::GifRecording recording(target);
  {
    const kit::RecordingInstalled installed(recording);
    const ConsoleWriteCheck console(std::cout, options.recordFile);
    show();
    console.check();
  }
  recording.finish();
}

int reportError(const std::string& message) {
  std::cerr << "Error: " << message << std::endl;
  return 1;
}

}  // namespace

kit::RunEnd recordShow(const ProgramOptions& options, const std::function<void()>& show) {
  try {
    record(options, show);
  } catch (const kit::ErrorException& error) {
    return kit::RunEnd::unattended(reportError(error.message()));
  } catch (const std::exception& error) {
    return kit::RunEnd::unattended(reportError(error.what()));
  }
  return kit::RunEnd::unattended(0);
}
