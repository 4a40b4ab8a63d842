// The run around the program's main routine: errors are reported only after the routine has
// unwound (so its window is already closed), a line left open by a run cut short is ended,
// the console is held open until Enter, and the routine's status becomes the process's.
#include "kit/entry.h"

#include <exception>
#include <istream>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include "kit/backend.h"
#include "kit/error.h"

namespace kit {
namespace {

// Passes everything written on to the stream's own buffer, remembering whether the last
// character was a line end.
class LineWatch : public std::streambuf {
 public:
  explicit LineWatch(std::streambuf* target) : target_(target) {}
  bool lineOpen() const { return lineOpen_; }

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof()))
      return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    lineOpen_ = c != '\n';
    return target_->sputc(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (count > 0)
      lineOpen_ = text[count - 1] != '\n';
    return target_->sputn(text, count);
  }
  int sync() override { return target_->pubsync(); }

 private:
  std::streambuf* target_;
  bool lineOpen_ = false;
};

// Puts the watch between a stream and its buffer for as long as it lives.
class WatchedStream {
 public:
  explicit WatchedStream(std::ostream& stream)
      : stream_(stream), watch_(stream.rdbuf()), original_(stream.rdbuf(&watch_)) {}
  ~WatchedStream() { stream_.rdbuf(original_); }
  WatchedStream(const WatchedStream&) = delete;
  WatchedStream& operator=(const WatchedStream&) = delete;
  bool lineOpen() const { return watch_.lineOpen(); }

 private:
  std::ostream& stream_;
  LineWatch watch_;
  std::streambuf* original_;
};

void reportError(const std::string& message, const RunStreams& streams) {
  streams.err << "Error: " << message << std::endl;
  try {
    platform().showErrorBox("Error!", "Error: " + message);
  } catch (...) {
    // The console line above is the report; a box that cannot be shown adds nothing.
  }
}

// Holds the console open until the user presses Enter. Only a terminal is waited on: a
// pipe or file has no user behind it, and a pipe held open would block for ever. What was
// typed while the program ran (an Enter pressed during the search, say) was not an answer
// to this wait, so it is dropped first.
void waitForEnter(const RunStreams& streams) {
  if (streams.outIsTerminal) {
    streams.out << "\033]0;Press [Enter] to exit\007" << std::flush;
  }
  if (streams.inIsTerminal) {
    if (streams.discardTypedInput)
      streams.discardTypedInput();
    std::string line;
    std::getline(streams.in, line);
  }
}

}  // namespace

int runProgram(const std::function<RunEnd(const Arguments&)>& mainRoutine,
               const Arguments& arguments, const RunStreams& streams) {
  // A run left by an error or a closed window ends with status 0, as one that returned 0.
  RunEnd end = RunEnd::finished(0);
  bool windowClosed = false;
  std::optional<std::string> error;
  bool lineOpen = false;
  {
    const WatchedStream watched(streams.out);
    try {
      end = mainRoutine(arguments);
    } catch (const WindowClosed&) {
      // The user closed the graphics window: the run is over and nothing went wrong.
      windowClosed = true;
    } catch (const ErrorException& raised) {
      error = raised.message();
    } catch (const std::exception& raised) {
      error = raised.what();
    } catch (...) {
      error = "the program stopped on an unexpected error";
    }
    lineOpen = watched.lineOpen();
  }
  // A run cut short may leave a line half written (the prompt, the echo of a solution);
  // ended here, it keeps the error report and whatever the console shows next off it.
  if ((windowClosed || error) && lineOpen)
    streams.out << '\n';
  if (error)
    reportError(*error, streams);
  streams.out << std::flush;
  if (!windowClosed && end.holdConsole)
    waitForEnter(streams);
  return end.status;
}

}  // namespace kit
