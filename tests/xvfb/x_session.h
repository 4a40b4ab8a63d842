// Helpers for driving the built program in a real X server: child processes with captured
// output and bounded waits, a private Xvfb server, window look-up, input, screenshots and
// close requests. Every wait here has a deadline; nothing can hang a test run.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"

// Xlib's own types, kept opaque so that its macros (None, Status, Bool...) stay out of tests.
struct _XDisplay;

namespace xvfb {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How a child process ended.
struct ExitStatus {
  bool exited = false;  // true: ended through exit() with code; false: killed by signal
  int code = 0;
  int signal = 0;
  std::string describe() const;
};

// A child process started by fork and exec, with standard input from /dev/null and standard
// output and error captured (into pipes, or both into one log file). It is killed and
// reaped when the object goes, and it dies with the test process if that is killed.
//
// Started on a terminal, its standard input and output are instead a new pseudo-terminal,
// its controlling terminal in a session of its own, as a console gives them. The terminal
// keeps its line editing (input arrives a line at a time) but neither echoes what is typed
// nor rewrites line ends, so out() holds exactly what the process wrote.
class Process {
 public:
  struct Options {
    std::vector<std::string> argv;  // argv[0] is looked up in PATH unless it holds a '/'
    std::vector<std::string> env;   // the whole environment, "NAME=value"
    std::string workDir;            // empty: the current directory
    std::string logFile;            // non-empty: stdout and stderr go there, not to pipes
    int passFd = -1;                // if >= 0, handed to the child as its file descriptor 3
    bool terminal = false;          // standard input and output on a pseudo-terminal
  };

  // Raises std::runtime_error naming the program if it cannot be started.
  explicit Process(const Options& options);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

  // Collects output until done() holds (it looks at out() and err()) or the timeout passes;
  // true if it held. Returns false early once the process has ended with its output closed.
  bool waitUntil(const std::function<bool()>& done, Clock::duration timeout);
  // Collects output until the process has ended (and its pipes are closed), or the timeout
  // passes; the status, or nothing on timeout.
  std::optional<ExitStatus> waitForExit(Clock::duration timeout);
  // True once every thread of the process has slept through a whole `quiet` interval without
  // being woken once: the process is blocked, waiting for input. Linux only (/proc).
  bool waitUntilIdle(Clock::duration quiet, Clock::duration timeout);
  // Types text at the process's terminal, as a user at the keyboard would ("\n" for Enter);
  // false if it was not started on one or the text could not be written.
  bool type(const std::string& text);
  // Ends the process at once (SIGKILL) and reaps it.
  void kill();
  // Asks the process to end (SIGTERM), waits up to the timeout, then kills it.
  void terminate(Clock::duration timeout);
  bool hasEnded() const { return status_.has_value(); }

 private:
  // Reads what is available, waiting at most until the deadline for something to arrive.
  void pump(Clock::time_point deadline);
  void reap(bool block);

  pid_t pid_ = -1;
  int outFd_ = -1;  // on a terminal, its controlling side, which also takes what is typed
  int errFd_ = -1;
  bool terminal_ = false;
  std::string out_;
  std::string err_;
  std::optional<ExitStatus> status_;
};

// This process's environment without the variables that choose a display, the video driver,
// the program's pacing or its zoom, plus the given extra entries.
std::vector<std::string> cleanEnvironment(const std::vector<std::string>& extra);

// A short-lived helper program (xdotool, xwininfo) and what it printed.
struct ToolResult {
  std::optional<ExitStatus> status;  // nothing: it did not end in time and was killed
  std::string out;
  std::string err;
  bool succeeded() const { return status && status->exited && status->code == 0; }
  std::string describe() const;
};
ToolResult runTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   Clock::duration timeout);

// A colour as the screen holds it.
struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::string toString(const Rgb& color);  // "#rrggbb"
Rgb rgbFromHex(const std::string& hex);  // "#rrggbb"

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

struct WindowInfo {
  int width = 0;
  int height = 0;
  bool viewable = false;
};

// A private Xvfb server on a free display, with one connection of our own for screenshots
// and close requests. No window manager runs on it. Its screen has room for a board window
// at zoom 2.
class XServer {
 public:
  // Raises std::runtime_error with a clear message if Xvfb is missing or does not start.
  XServer();
  // An X server that is already running, named like DISPLAY (":3"); it is left running.
  explicit XServer(const std::string& existingDisplay);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& displayName() const { return displayName_; }
  // cleanEnvironment(extra) with DISPLAY set to this server.
  std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const;

  // The id of a visible window titled exactly `title`, waiting up to the timeout for one to
  // appear; a zero timeout only looks at the windows there are now.
  std::optional<unsigned long> findWindow(const std::string& title, Clock::duration timeout) const;
  // Likewise for a title that is `name` alone or `name` followed by a blank and more: the
  // program's window, whose title goes on to say where the run stands.
  std::optional<unsigned long> findWindowNamed(const std::string& name,
                                               Clock::duration timeout) const;
  // The window's title as xdotool reads it, or nothing if it cannot be read.
  std::optional<std::string> windowTitle(unsigned long window) const;
  // Ids of the windows that `xwininfo -root -tree` lists with exactly this name. Unlike the
  // look-up above this also sees windows named only with UTF-8 names.
  std::vector<unsigned long> listWindowsNamed(const std::string& name) const;

  // Input through xdotool; false (with the reason in *why) if the tool failed.
  bool click(unsigned long window, int x, int y, std::string* why) const;
  bool moveMouse(unsigned long window, int x, int y, std::string* why) const;
  // To (x, y) of the whole screen.
  bool moveMouseOnScreen(int x, int y, std::string* why) const;
  bool typeKeys(const std::vector<std::string>& keys, std::string* why) const;
  bool sendKeyTo(unsigned long window, const std::string& key, std::string* why) const;

  std::optional<WindowInfo> windowInfo(unsigned long window);
  // The window's contents, or nothing if it cannot be read (gone, unmapped).
  std::optional<Screenshot> capture(unsigned long window);
  // Sets the server's resource database (what xrdb would load, e.g. "Xft.dpi: 144\n");
  // empty removes it.
  void setResources(const std::string& resources);
  // Sends the close-button request (WM_PROTOCOLS / WM_DELETE_WINDOW); false if the window
  // does not take part in that protocol or is gone.
  bool requestClose(unsigned long window);

 private:
  std::unique_ptr<Process> server_;
  std::string displayName_;
  std::string logFile_;
  std::optional<unsigned long> searchWindow(const std::string& pattern,
                                            Clock::duration timeout) const;

  _XDisplay* connection_ = nullptr;
};

// The server shared by every test of this process, started by a global test environment, or
// the running one that QUILLO_TEST_DISPLAY names. Nothing if it could not be reached; *why
// then says why.
XServer* sharedServer(std::string* why);

// A scratch folder (support/files.h), apart from the working directory, with its path as the
// string that these tests join names to.
class TempDir {
 public:
  const std::string& path() const { return path_; }

 private:
  ScratchFolder folder_{"quillo-run-", ScratchFolder::APART};
  std::string path_ = folder_.path().string();
};

}  // namespace xvfb
