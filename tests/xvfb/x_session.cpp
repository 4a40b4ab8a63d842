/*
 * Runs external programs under a test's control and gives the tests an X server to look at and act
 * on. A Process forks and executes one program, and its waiting calls all go through one pump that
 * drains the program's streams and notices its end, so output gathers only while a wait is
 * running. Short commands run through a helper that wraps a Process, and the X server object uses
 * both: a Process for Xvfb, short xdotool and xwininfo runs for input and searches, and its own
 * Xlib connection for screenshots, window state, resources and close requests. One such server is
 * registered with googletest at program start and shared by the tests of the process.
 */
#include "x_session.h"

// Before Xlib, whose macros (None, Bool, Status) would clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace xvfb {
namespace {

constexpr auto kToolTimeout = std::chrono::seconds(10);
constexpr auto kServerStartTimeout = std::chrono::seconds(15);

std::string errnoText(int error) {
  return std::strerror(error);
}

// Closes a descriptor once and marks it as gone with -1, so a second call on the same variable
// does nothing. The rest of the code reads -1 as "no such stream".
void closeFd(int& fd) {
  if (fd >= 0)
    ::close(fd);
  fd = -1;
}

// A descriptor at 10 or above, so that handing another one to a child as 3 cannot clobber it.
int highCloexecCopy(int fd) {
  // Takes the lowest free number from 10 up, so 1 becomes 10 when 10 is free. The copy closes on
  // exec; only a dup2 in the child, which clears that flag, hands it on to the new program.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  ::close(fd);
  return copy;
}

// The time left in whole milliseconds, at most cap: with a cap of 20, 250 ms left gives 20, 7 ms
// left gives 7 and a passed deadline gives 0. It is never negative, because poll takes a negative
// timeout as "wait for ever".
int millisecondsUntil(Clock::time_point deadline, int cap) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  if (left <= 0)
    return 0;
  return static_cast<int>(left < cap ? left : cap);
}

// Xlib's default handler ends the process on any protocol error (for instance a window that
// has just been destroyed); here an error only marks the request as failed.
int lastXError = 0;
// Xlib reports errors late, when it next reads from the server. Callers therefore call XSync, set
// lastXError to 0, make their request, and read lastXError only after a reply or another XSync.
int recordXError(Display*, XErrorEvent* event) {
  lastXError = event->error_code;
  return 0;
}

// The number of zero bits below the mask's lowest set bit: 0xff00 gives 8. The test for 0 keeps an
// empty mask from looping for ever.
int shiftOf(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1UL) == 0) {
    mask >>= 1;
    shift++;
  }
  return shift;
}

}  // namespace

std::string ExitStatus::describe() const {
  if (exited)
    return "exit status " + std::to_string(code);
  return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

std::string ToolResult::describe() const {
  std::string text = status ? status->describe() : std::string("timed out and killed");
  if (!err.empty())
    text += "; stderr: " + err;
  return text;
}

// Returns only after the child has executed the program; a failed chdir or exec comes back through
// a pipe and is thrown here as an exception. A finished constructor therefore means the program
// was started, though it may have ended since.
Process::Process(const Options& options) {
  if (options.argv.empty())
    throw std::runtime_error("no program to run");
  // Everything the child needs is prepared before fork: after it, only plain system calls.
  std::vector<char*> argv;
  // These pointers borrow the strings in options, which stay alive for the whole constructor. The
  // cast only fits the signature of execvpe, which does not write to them.
  for (const auto& arg : options.argv)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& entry : options.env)
    envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const char* workDir = options.workDir.empty() ? nullptr : options.workDir.c_str();

  // Every descriptor is moved to 10 or above: with standard input closed (as in CI) a new
  // pipe could otherwise land on 0, 1 or 2 and be overwritten in the child.
  int statusPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  int devNull = -1;
  // Works at any stage of the set-up, since descriptors not opened yet are still -1 and are
  // skipped.
  auto closeAll = [&] {
    for (int* fd : {&statusPipe[0], &statusPipe[1], &outPipe[0], &outPipe[1], &errPipe[0],
                    &errPipe[1], &devNull}) {
      closeFd(*fd);
    }
  };
  bool opened = ::pipe2(statusPipe, O_CLOEXEC) == 0;
  if (opened && options.terminal) {
    // outPipe[0] is the controlling side, outPipe[1] the process's terminal.
    opened = ::openpty(&outPipe[0], &outPipe[1], nullptr, nullptr, nullptr) == 0 &&
             ::pipe2(errPipe, O_CLOEXEC) == 0;
    termios settings{};
    if (opened && ::tcgetattr(outPipe[1], &settings) == 0) {
      // Without echo, text sent by type() does not come back in the captured output. Without OPOST
      // the terminal does not turn "\n" into "\r\n", so the tests read the bytes as the program
      // wrote them. Both are set before the fork, so they hold from its first byte.
      settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
      settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      opened = ::tcsetattr(outPipe[1], TCSANOW, &settings) == 0;
    } else {
      opened = false;
    }
  } else if (opened && !options.logFile.empty()) {
    // Both streams go to one open file in append mode, so neither overwrites the other. The
    // reading ends stay -1, which leaves out() and err() empty for such a process.
    outPipe[1] = ::open(options.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    errPipe[1] = outPipe[1] < 0 ? -1 : ::dup(outPipe[1]);
    opened = errPipe[1] >= 0;
  } else if (opened) {
    opened = ::pipe2(outPipe, O_CLOEXEC) == 0 && ::pipe2(errPipe, O_CLOEXEC) == 0;
  }
  devNull = opened ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
  if (!opened || devNull < 0) {
    // Saved first, because the closing calls may change errno.
    const int error = errno;
    closeAll();
    throw std::runtime_error("cannot set up the streams of " + options.argv[0] + ": " +
                             errnoText(error));
  }
  // The copies also give the close-on-exec flag to the pair from openpty and to the log's dup,
  // which come without it.
  for (int* fd : {&statusPipe[0], &statusPipe[1], &outPipe[0], &outPipe[1], &errPipe[0],
                  &errPipe[1], &devNull}) {
    if (*fd >= 0)
      *fd = highCloexecCopy(*fd);
  }
  // Read before the fork for the child to compare. If the parent died before prctl took effect, no
  // death signal would come, but getppid would already name another process.
  const pid_t parent = ::getpid();

  pid_ = ::fork();
  if (pid_ < 0) {
    const int error = errno;
    closeAll();
    throw std::runtime_error("fork: " + errnoText(error));
  }
  if (pid_ == 0) {
    // Die with the test process, so that a crashed test leaves no program behind.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
      ::_exit(127);
    ::signal(SIGPIPE, SIG_DFL);
    bool ready = true;
    if (options.terminal) {
      // A session of its own, with the new terminal as its controlling terminal.
      ready = ::setsid() >= 0 && ::ioctl(outPipe[1], TIOCSCTTY, 0) == 0;
      ::dup2(outPipe[1], 0);
    } else {
      ::dup2(devNull, 0);
    }
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    if (options.passFd >= 0) {
      // dup2 of 3 onto itself would leave the close-on-exec flag set, and the program would find 3
      // closed. That case clears the flag by hand; in the other, dup2 makes a copy without it.
      if (options.passFd == 3) {
        ::fcntl(3, F_SETFD, 0);
      } else {
        ::dup2(options.passFd, 3);
      }
    }
    if (ready && (workDir == nullptr || ::chdir(workDir) == 0)) {
      ::execvpe(argv[0], argv.data(), envp.data());
    }
    // Reached only when the terminal set-up, chdir or exec failed, since a successful exec does
    // not return. _exit then leaves without running the exit handlers copied from the test
    // process.
    const int error = errno;
    [[maybe_unused]] const auto written = ::write(statusPipe[1], &error, sizeof error);
    ::_exit(127);
  }

  // The parent must drop its writing ends. Otherwise the read of the status pipe below would never
  // see the end of the file, and the output streams would stay open after the program has gone.
  closeFd(statusPipe[1]);
  closeFd(outPipe[1]);
  closeFd(errPipe[1]);
  closeFd(devNull);
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  terminal_ = options.terminal;
  // Non-blocking, so that a read in pump() or a write in type() cannot hang past a deadline.
  for (const int fd : {outFd_, errFd_}) {
    if (fd >= 0)
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  // The status pipe closes on a successful exec; an errno arrives if exec or chdir failed.
  int error = 0;
  ssize_t got;
  do {
    // Blocks until the child has either executed the program, which gives 0 bytes, or sent its
    // errno, which gives sizeof(int) bytes.
    got = ::read(statusPipe[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  closeFd(statusPipe[0]);
  if (got == static_cast<ssize_t>(sizeof error)) {
    // The destructor does not run for an object whose constructor throws, so the ended child and
    // the descriptors are cleaned up here.
    reap(true);
    closeFd(outFd_);
    closeFd(errFd_);
    throw std::runtime_error("cannot run " + options.argv[0] +
                             (workDir ? std::string(" in ") + workDir : std::string()) + ": " +
                             errnoText(error));
  }
}

Process::~Process() {
  kill();
  closeFd(outFd_);
  closeFd(errFd_);
}

// Collects the exit status at most once. After that the system may give the process number to
// another process, so code that sends a signal checks status_ first. Without block, a process
// still running leaves status_ empty.
void Process::reap(bool block) {
  if (status_ || pid_ <= 0)
    return;
  int raw = 0;
  pid_t done;
  do {
    done = ::waitpid(pid_, &raw, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done != pid_)
    return;
  ExitStatus status;
  status.exited = WIFEXITED(raw);
  status.code = status.exited ? WEXITSTATUS(raw) : 0;
  status.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  status_ = status;
}

// One round of waiting: reads what has arrived on the open streams, closes those that have ended,
// then checks whether the process is gone. It lasts 20 ms at most, so callers loop.
void Process::pump(Clock::time_point deadline) {
  pollfd fds[2];
  std::string* sinks[2];
  int* owners[2];
  nfds_t count = 0;
  for (auto [fd, sink] : {std::pair{&outFd_, &out_}, std::pair{&errFd_, &err_}}) {
    if (*fd < 0)
      continue;
    fds[count] = {*fd, POLLIN, 0};
    sinks[count] = sink;
    owners[count] = fd;
    count++;
  }
  // Short slices, so that the end of the process is noticed even while its pipes stay quiet.
  const int wait = millisecondsUntil(deadline, 20);
  // With no open stream, as for a process that writes to a log file, poll is a plain sleep of up
  // to 20 ms.
  if (::poll(count > 0 ? fds : nullptr, count, wait) > 0) {
    for (nfds_t i = 0; i < count; i++) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
        continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        closeFd(*owners[i]);
      }
    }
  }
  reap(false);
}

// The condition is tested before the clock, so one that already holds succeeds even with a zero
// timeout, and the last round of output is still looked at. A condition that is always false makes
// this a timed pause that keeps the streams drained.
bool Process::waitUntil(const std::function<bool()>& done, Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    if (done())
      return true;
    // An ended process may have left output in the pipes, so giving up early also needs both
    // streams to be at their end.
    const bool finished = status_ && outFd_ < 0 && errFd_ < 0;
    if (finished || Clock::now() >= deadline)
      return false;
    pump(deadline);
  }
}

// Waits for the end of both streams as well as the exit, so the output is complete when this
// returns early. If another process holds a stream open, the wait runs to the timeout and still
// returns the status. An empty result means the process had not been seen to end.
std::optional<ExitStatus> Process::waitForExit(Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!(status_ && outFd_ < 0 && errFd_ < 0) && Clock::now() < deadline)
    pump(deadline);
  return status_;
}

namespace {

// The state of all threads of a process: whether each is asleep, and how often they have
// been switched out so far (every wake-up counts one).
struct Activity {
  bool asleep = false;
  long long switches = 0;
  bool operator==(const Activity&) const = default;
};

// Reads every thread's status file under /proc. An unreadable or empty task folder gives no
// result, since asleep starts as true and would otherwise pass for an idle process.
std::optional<Activity> readActivity(pid_t pid) {
  Activity activity;
  activity.asleep = true;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("State:", 0) == 0) {
        // The search starts after "State:", so the S of that word does not count. One thread that
        // is not sleeping makes the whole process count as awake.
        activity.asleep = activity.asleep && line.find('S', 6) != std::string::npos &&
                          line.find("(sleeping)") != std::string::npos;
      } else if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                 line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        activity.switches += std::stoll(line.substr(line.find(':') + 1));
      }
    }
    count++;
  }
  if (error || count == 0)
    return std::nullopt;
  // Three threads with 42 switches between them give 42003; one more wake-up gives 43003.
  activity.switches = activity.switches * 1000 + count;  // a new thread counts as activity
  return activity;
}

}  // namespace

// Idle means that all threads sleep and no thread was switched in between two looks, quiet apart:
// 42003 before and after is idle, 42003 and then 43003 starts another round. The streams are
// drained meanwhile, so the program does not stand still merely because a pipe is full. A round
// begun just before the deadline still runs its full length.
bool Process::waitUntilIdle(Clock::duration quiet, Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!status_ && Clock::now() < deadline) {
    const auto before = readActivity(pid_);
    waitUntil([] { return false; }, quiet);
    const auto after = readActivity(pid_);
    if (before && after && before->asleep && *before == *after)
      return true;
  }
  return false;
}

// Writes to the controlling side of the terminal, which the program reads as its standard input.
// It returns false for a process without a terminal, and also when the terminal takes no more, in
// which case part of the text may already be sent.
bool Process::type(const std::string& text) {
  if (!terminal_ || outFd_ < 0)
    return false;
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t got = ::write(outFd_, text.data() + written, text.size() - written);
    if (got < 0 && errno != EINTR)
      return false;
    if (got > 0)
      written += static_cast<std::size_t>(got);
  }
  return true;
}

// Can be called again after the process has ended: no signal is sent once the status is known.
void Process::kill() {
  if (pid_ <= 0)
    return;
  if (!status_) {
    ::kill(pid_, SIGKILL);
    reap(true);
  }
  // Whatever the process wrote before it went is still worth showing.
  const auto deadline = Clock::now() + milliseconds(200);
  // Limited to 200 ms, because a child of the process may have inherited a stream and keep it
  // open.
  while ((outFd_ >= 0 || errFd_ >= 0) && Clock::now() < deadline)
    pump(deadline);
}

// Asks with SIGTERM, so that the program can clean up after itself, and uses SIGKILL only when the
// timeout passes without an exit.
void Process::terminate(Clock::duration timeout) {
  if (pid_ <= 0 || status_)
    return;
  ::kill(pid_, SIGTERM);
  if (!waitForExit(timeout))
    kill();
}

// The test process's own variables without those that choose a display or change how the program
// draws and pauses. The extra entries are added after the filter, so a caller can set one of the
// dropped names itself.
std::vector<std::string> cleanEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; entry++) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "XAUTHORITY" ||
        name == "QUILLO_PAUSE_SCALE" || name == "QUILLO_ZOOM" || name == "GDK_SCALE" ||
        name.rfind("SDL_", 0) == 0) {
      continue;
    }
    env.push_back(text);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Does not throw when the tool cannot be started: the reason goes into err and status stays empty.
ToolResult runTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   Clock::duration timeout) {
  ToolResult result;
  try {
    Process tool({argv, env, "", "", -1});
    result.status = tool.waitForExit(timeout);
    // Ends a tool that ran out of time and gathers its last output before it is copied. The
    // result's status was taken before this, so it stays empty for such a tool.
    tool.kill();
    result.out = tool.out();
    result.err = tool.err();
  } catch (const std::exception& error) {
    result.err = error.what();
  }
  return result;
}

// The buffer holds "#", six digits and the closing zero: {255, 128, 0} becomes "#ff8000".
std::string toString(const Rgb& color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
  return text;
}

Rgb rgbFromHex(const std::string& hex) {
  if (hex.size() != 7 || hex[0] != '#')
    throw std::invalid_argument("not #rrggbb: " + hex);
  const unsigned long value = std::stoul(hex.substr(1), nullptr, 16);
  // Each cast keeps the low 8 bits: for 0xff8000 the shift by 8 leaves 0xff80, of which 0x80 is
  // the green.
  return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value)};
}

XServer::XServer() {
  char logName[] = "/tmp/quillo-xvfb-XXXXXX";
  const int logFd = ::mkstemp(logName);
  if (logFd < 0)
    throw std::runtime_error("cannot create the Xvfb log: " + errnoText(errno));
  ::close(logFd);
  logFile_ = logName;

  // Xvfb picks a free display itself and writes its number to this pipe once it is ready.
  int displayPipe[2];
  if (::pipe2(displayPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe: " + errnoText(errno));
  displayPipe[0] = highCloexecCopy(displayPipe[0]);
  displayPipe[1] = highCloexecCopy(displayPipe[1]);
  try {
    // The 3 after -displayfd is the number under which the child receives passFd. With -noreset
    // the server keeps its state when its last client disconnects, so it does not start afresh
    // between two tools.
    server_ = std::make_unique<Process>(Process::Options{
        {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
        cleanEnvironment({}),
        "",
        logFile_,
        displayPipe[1]});
  } catch (const std::exception& error) {
    ::close(displayPipe[0]);
    ::close(displayPipe[1]);
    throw std::runtime_error(std::string("Xvfb could not be started (") + error.what() +
                             "). These tests need a real X server: install the xvfb package.");
  }
  ::close(displayPipe[1]);

  // The parent's writing end is closed by now, so an Xvfb that fails shows up as the end of the
  // pipe rather than as a full timeout.
  std::string number;
  const auto deadline = Clock::now() + kServerStartTimeout;
  bool complete = false;
  while (!complete && Clock::now() < deadline) {
    pollfd fd{displayPipe[0], POLLIN, 0};
    if (::poll(&fd, 1, millisecondsUntil(deadline, 100)) <= 0)
      continue;
    char ch;
    const ssize_t got = ::read(displayPipe[0], &ch, 1);
    if (got <= 0)
      break;  // Xvfb closed the pipe without naming a display: it failed
    // The number ends with a newline: "9", "9", newline gives display ":99". A newline before any
    // digit is passed over.
    if (ch == '\n') {
      complete = !number.empty();
    } else {
      number += ch;
    }
  }
  ::close(displayPipe[0]);
  if (!complete) {
    // Stopped before its log is read, so that the message holds all it wrote.
    server_->kill();
    throw std::runtime_error("Xvfb did not report a display within " +
                             std::to_string(kServerStartTimeout.count()) + " s; its log:\n" +
                             readFile(logFile_));
  }
  displayName_ = ":" + number;
  XSetErrorHandler(recordXError);
  connection_ = XOpenDisplay(displayName_.c_str());
  if (connection_ == nullptr) {
    server_->kill();
    throw std::runtime_error("cannot connect to Xvfb on " + displayName_ + "; its log:\n" +
                             readFile(logFile_));
  }
}

// Joins a server that is already running. server_ and logFile_ stay empty, so the destructor
// closes only the connection and leaves that server alone.
XServer::XServer(const std::string& existingDisplay) : displayName_(existingDisplay) {
  XSetErrorHandler(recordXError);
  connection_ = XOpenDisplay(displayName_.c_str());
  if (connection_ == nullptr)
    throw std::runtime_error("cannot connect to the X server on " + displayName_);
}

// The connection goes first: Xlib ends the whole process when it finds that the server behind an
// open connection has gone.
XServer::~XServer() {
  if (connection_ != nullptr)
    XCloseDisplay(connection_);
  if (server_)
    server_->terminate(std::chrono::seconds(5));
  if (!logFile_.empty())
    ::unlink(logFile_.c_str());
}

std::vector<std::string> XServer::environment(const std::vector<std::string>& extra) const {
  auto env = cleanEnvironment(extra);
  env.push_back("DISPLAY=" + displayName_);
  return env;
}

namespace {
// A regular expression for titles that begin with text, then go on with ending.
std::string titlePattern(const std::string& text, const char* ending) {
  // Characters with a meaning in regular expressions are escaped: "Quit?" with the ending "$"
  // becomes "^Quit\?$".
  std::string pattern = "^";
  for (const char ch : text) {
    if (std::strchr("\\^$.|?*+()[]{}", ch) != nullptr)
      pattern += '\\';
    pattern += ch;
  }
  pattern += ending;
  return pattern;
}
}  // namespace

std::optional<unsigned long> XServer::findWindow(const std::string& title,
                                                 Clock::duration timeout) const {
  return searchWindow(titlePattern(title, "$"), timeout);
}

// The name must be followed by a space or the end of the title: "Board" finds "Board" and "Board -
// 7x5" but not "Boards".
std::optional<unsigned long> XServer::findWindowNamed(const std::string& name,
                                                      Clock::duration timeout) const {
  return searchWindow(titlePattern(name, "( |$)"), timeout);
}

std::optional<std::string> XServer::windowTitle(unsigned long window) const {
  const auto result =
      runTool({"xdotool", "getwindowname", std::to_string(window)}, environment(), kToolTimeout);
  if (!result.succeeded())
    return std::nullopt;
  std::string title = result.out;
  // Removes only the one newline that xdotool adds. An empty title is a valid answer, different
  // from no answer.
  if (!title.empty() && title.back() == '\n')
    title.pop_back();
  return title;
}

std::optional<unsigned long> XServer::searchWindow(const std::string& pattern,
                                                   Clock::duration timeout) const {
  std::vector<std::string> argv = {"xdotool", "search", "--onlyvisible", "--name", pattern};
  // --sync makes xdotool wait until a window matches, and the timeout of runTool ends that wait.
  // It is an option of "search", so it goes right after that word. With a zero timeout there is a
  // single look.
  if (timeout > Clock::duration::zero())
    argv.insert(argv.begin() + 2, "--sync");
  const auto result =
      runTool(argv, environment(), timeout > Clock::duration::zero() ? timeout : kToolTimeout);
  if (!result.succeeded())
    return std::nullopt;
  std::istringstream lines(result.out);
  unsigned long id = 0;
  if (!(lines >> id))
    return std::nullopt;
  return id;
}

// Matches the whole title and, unlike searchWindow(), does not ask for visible windows only. An
// empty list can also mean that xwininfo failed.
std::vector<unsigned long> XServer::listWindowsNamed(const std::string& name) const {
  const auto result = runTool({"xwininfo", "-root", "-tree"}, environment(), kToolTimeout);
  std::vector<unsigned long> ids;
  if (!result.succeeded())
    return ids;
  // Lines look like:      0x400007 "Error!": ("class" "class")  400x100+0+0  +0+0
  const std::string quoted = "\"" + name + "\":";
  std::istringstream lines(result.out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto start = line.find_first_not_of(' ');
    if (start == std::string::npos || line.compare(start, 2, "0x") != 0)
      continue;
    const auto space = line.find(' ', start);
    if (space == std::string::npos || line.compare(space + 1, quoted.size(), quoted) != 0) {
      continue;
    }
    // Base 16 accepts the leading "0x": "0x400007" gives 4194311, the decimal form that the
    // xdotool calls pass on.
    ids.push_back(std::stoul(line.substr(start, space - start), nullptr, 16));
  }
  return ids;
}

namespace {
// Writes to why only on failure, and why may be null.
bool toolSucceeded(const ToolResult& result, std::string* why) {
  if (result.succeeded())
    return true;
  if (why != nullptr)
    *why = result.describe();
  return false;
}
}  // namespace

// Moves and clicks in a single xdotool run; x and y count from the window's top left corner.
bool XServer::click(unsigned long window, int x, int y, std::string* why) const {
  return toolSucceeded(runTool({"xdotool", "mousemove", "--window", std::to_string(window),
                                std::to_string(x), std::to_string(y), "click", "1"},
                               environment(), kToolTimeout),
                       why);
}

bool XServer::moveMouse(unsigned long window, int x, int y, std::string* why) const {
  return toolSucceeded(runTool({"xdotool", "mousemove", "--window", std::to_string(window),
                                std::to_string(x), std::to_string(y)},
                               environment(), kToolTimeout),
                       why);
}

bool XServer::moveMouseOnScreen(int x, int y, std::string* why) const {
  return toolSucceeded(runTool({"xdotool", "mousemove", std::to_string(x), std::to_string(y)},
                               environment(), kToolTimeout),
                       why);
}

// The keys go to whichever window has the focus, while sendKeyTo() addresses one window directly.
bool XServer::typeKeys(const std::vector<std::string>& keys, std::string* why) const {
  std::vector<std::string> argv = {"xdotool", "key"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  return toolSucceeded(runTool(argv, environment(), kToolTimeout), why);
}

bool XServer::sendKeyTo(unsigned long window, const std::string& key, std::string* why) const {
  return toolSucceeded(runTool({"xdotool", "key", "--window", std::to_string(window), key},
                               environment(), kToolTimeout),
                       why);
}

std::optional<WindowInfo> XServer::windowInfo(unsigned long window) {
  // Lets errors of earlier requests arrive before the reset, so that a later one belongs to this
  // window.
  XSync(connection_, False);
  lastXError = 0;
  XWindowAttributes attributes;
  const bool ok = XGetWindowAttributes(connection_, window, &attributes) != 0;
  XSync(connection_, False);
  if (!ok || lastXError != 0)
    return std::nullopt;
  return WindowInfo{attributes.width, attributes.height, attributes.map_state == IsViewable};
}

std::optional<Screenshot> XServer::capture(unsigned long window) {
  XSync(connection_, False);
  lastXError = 0;
  XWindowAttributes attributes;
  // Only a viewable window, mapped along with all its ancestors, has pixels to read; XGetImage
  // raises an error for others.
  if (XGetWindowAttributes(connection_, window, &attributes) == 0 || lastXError != 0 ||
      attributes.map_state != IsViewable) {
    return std::nullopt;
  }
  XImage* image = XGetImage(connection_, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  XSync(connection_, False);
  if (image == nullptr || lastXError != 0) {
    if (image != nullptr)
      XDestroyImage(image);
    return std::nullopt;
  }
  const Visual* visual = attributes.visual;
  // Where each colour sits in a pixel comes from the visual. With a red mask of 0xff0000 the shift
  // is 16, and the pixel 0x12ab34 has 0x12 as its red.
  const int redShift = shiftOf(visual->red_mask);
  const int greenShift = shiftOf(visual->green_mask);
  const int blueShift = shiftOf(visual->blue_mask);
  Screenshot shot;
  shot.width = attributes.width;
  shot.height = attributes.height;
  shot.pixels.reserve(static_cast<std::size_t>(shot.width * shot.height));
  // Rows from top to bottom, each from left to right, so pixel (x, y) is at index y * width + x.
  for (int y = 0; y < shot.height; y++) {
    for (int x = 0; x < shot.width; x++) {
      const unsigned long pixel = XGetPixel(image, x, y);
      shot.pixels.push_back({static_cast<std::uint8_t>((pixel & visual->red_mask) >> redShift),
                             static_cast<std::uint8_t>((pixel & visual->green_mask) >> greenShift),
                             static_cast<std::uint8_t>((pixel & visual->blue_mask) >> blueShift)});
    }
  }
  XDestroyImage(image);
  return shot;
}

// Replaces the resource string on the root window, or removes it when resources is empty. Xlib
// reads the string when a client connects, so it takes effect for programs started afterwards.
void XServer::setResources(const std::string& resources) {
  const ::Window root = DefaultRootWindow(connection_);
  if (resources.empty()) {
    XDeleteProperty(connection_, root, XA_RESOURCE_MANAGER);
  } else {
    XChangeProperty(connection_, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
  }
  XSync(connection_, False);
}

// Sends the message a window manager sends when the user closes a window. True means that the
// request went out without an error, not that the window has closed.
bool XServer::requestClose(unsigned long window) {
  XSync(connection_, False);
  lastXError = 0;
  const Atom protocols = XInternAtom(connection_, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(connection_, "WM_DELETE_WINDOW", False);
  // Only a window that has announced WM_DELETE_WINDOW expects this request.
  Atom* announced = nullptr;
  int count = 0;
  bool takesPart = false;
  if (XGetWMProtocols(connection_, window, &announced, &count) != 0) {
    for (int i = 0; i < count; i++)
      takesPart = takesPart || announced[i] == deleteWindow;
    XFree(announced);
  }
  if (!takesPart || lastXError != 0)
    return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(deleteWindow);
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(connection_, window, False, NoEventMask, &event);
  XSync(connection_, False);
  return lastXError == 0;
}

namespace {

// One server for all the tests of this process, up before the first test and stopped after
// the last. A failure to start is kept and reported by every test that needs the server.
class XServerEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    try {
      // An empty QUILLO_TEST_DISPLAY counts as unset, and the tests then start an Xvfb of their
      // own.
      const char* existing = std::getenv("QUILLO_TEST_DISPLAY");
      server = existing != nullptr && *existing != '\0' ? std::make_unique<XServer>(existing)
                                                        : std::make_unique<XServer>();
    } catch (const std::exception& error) {
      why = error.what();
    }
  }
  // Stops the server while the test program is still fully alive, not during the destruction of
  // globals.
  void TearDown() override { server.reset(); }

  std::unique_ptr<XServer> server;
  std::string why = "the X server environment was not set up";
};

// Registered before main runs, so that googletest knows of it when the tests start. Googletest
// owns and deletes the object; this pointer only gives sharedServer() access to it.
XServerEnvironment* const serverEnvironment =
    static_cast<XServerEnvironment*>(testing::AddGlobalTestEnvironment(new XServerEnvironment));

}  // namespace

// Returns null, with the reason in why, when no server is up. The environment keeps ownership, so
// the pointer is good only until its TearDown.
XServer* sharedServer(std::string* why) {
  if (!serverEnvironment->server && why != nullptr)
    *why = serverEnvironment->why;
  return serverEnvironment->server.get();
}

}  // namespace xvfb
