// The built program making recordings as a process with no display at all: DISPLAY,
// WAYLAND_DISPLAY and SDL_VIDEODRIVER unset, standard input from /dev/null. What it records
// onto (a new path, a file, a link, a device, a named pipe, ...), its standard streams closed,
// and console text that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "kit/stack.h"
#include "reader/puzzle_file.h"
#include "search/counting_display.h"
#include "search/path_search.h"
#include "support/console_text.h"
#include "support/files.h"
#include "support/gif_frames.h"
#include "tools/puzzle_generator.h"
#include "tools/tool_run.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Runs the program in folder with the given arguments (a shell word list).
ToolRun runWithoutDisplay(const fs::path& folder, const std::string& args) {
  return runTool("env", "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -C '" + folder.string() +
                            "' '" QUILLO_PROGRAM "' " + args);
}

class RecordProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(QUILLO_SOURCE_DIR "/quillo-puzzle.txt", folder / "quillo-puzzle.txt");
  }

  std::vector<std::string> entries() const { return folderEntries(folder); }

  // Starts the program in folder with the arguments and no display. Each standard stream is
  // the file named for it, or closed where none is: by default input from /dev/null, output
  // and error into out.txt and err.txt of the streams folder. Standard output is instead
  // outDescriptor where one is given. SIGPIPE is as the program would find it from a shell,
  // at its default, unless sigpipeIgnored. Without the null device, the program sees an empty
  // /dev, in a mount namespace of its own (see withoutNullDevice).
  pid_t start(const std::vector<std::string>& args,
              const std::array<std::optional<std::string>, 3>& files = {"/dev/null", "", ""},
              int outDescriptor = -1, bool sigpipeIgnored = false, bool nullDevice = true) const {
    const std::string defaults[3] = {"/dev/null", (streams / "out.txt").string(),
                                     (streams / "err.txt").string()};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int stream = 0; stream < 3; stream++) {
      const auto& file = files[static_cast<std::size_t>(stream)];
      if (stream == STDOUT_FILENO && outDescriptor >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outDescriptor, stream);
      } else if (!file) {
        posix_spawn_file_actions_addclose(&actions, stream);
      } else {
        const std::string& path = file->empty() ? defaults[stream] : *file;
        posix_spawn_file_actions_addopen(&actions, stream, path.c_str(),
                                         stream == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
      }
    }
    std::vector<std::string> words;
    if (!nullDevice)
      words = withoutNullDevice();
    words.insert(words.end(), {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                               "SDL_VIDEODRIVER", "-C", folder.string(), QUILLO_PROGRAM});
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    struct sigaction previous {};
    if (sigpipeIgnored) {
      // An ignored signal stays ignored in the program started.
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigaction(SIGPIPE, &ignore, &previous);
    } else {
      sigset_t defaulted;
      sigemptyset(&defaulted);
      sigaddset(&defaulted, SIGPIPE);
      posix_spawnattr_setsigdefault(&attributes, &defaulted);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    pid_t child = -1;
    const int started = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    if (sigpipeIgnored)
      sigaction(SIGPIPE, &previous, nullptr);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(started, 0) << std::strerror(started);
    return started == 0 ? child : -1;
  }

  // The wait status of a program started; one that has not ended within two minutes (one
  // that waits for ever) is killed and reported.
  static int waitFor(pid_t child) {
    int status = 0;
    if (child < 0)
      return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (::waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the program did not end";
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return status;
  }

  // The words before a command that run it with an empty /dev: a mount namespace of its own
  // (as the user's own root, for a user who is not root) with a new tmpfs over /dev.
  // canRunWithoutNullDevice says whether this system lets the test make one.
  static std::vector<std::string> withoutNullDevice() {
    std::vector<std::string> words{"unshare", "--mount"};
    if (::geteuid() != 0)
      words.emplace_back("--map-root-user");
    words.insert(words.end(), {"sh", "-c", "mount -t tmpfs none /dev && exec \"$@\"", "sh"});
    return words;
  }
  static bool canRunWithoutNullDevice() {
    static const bool can = [] {
      std::string command;
      for (const std::string& word : withoutNullDevice())
        command += "'" + word + "' ";
      return runCommand(command + "test ! -e /dev/null >/dev/null 2>&1") == 0;
    }();
    return can;
  }

  std::string out() const { return readText(streams / "out.txt"); }
  std::string err() const { return readText(streams / "err.txt"); }

  const ScratchFolder scratch{"quillo-record-program-", ScratchFolder::APART};
  const ScratchFolder scratchForStreams{"quillo-record-program-streams-", ScratchFolder::APART};
  const fs::path folder = scratch.path();
  // Where the program's output and error go, outside folder.
  const fs::path streams = scratchForStreams.path();
};

const std::string STORY = GREETING + PROMPT + "\n" + FOUND + NUMERAL_SEQUENCE + "\n";

testing::AssertionResult exitedWith(int waitStatus, int code) {
  if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == code)
    return testing::AssertionSuccess();
  if (WIFSIGNALED(waitStatus))
    return testing::AssertionFailure() << "ended by signal " << strsignal(WTERMSIG(waitStatus));
  return testing::AssertionFailure() << "ended with status " << WEXITSTATUS(waitStatus);
}

// The bundled puzzle's recording, made once with every stream open: recordings of it made
// any other way must be the same, byte for byte.
const std::string& referenceRecording() {
  static const std::string bytes = [] {
    const ScratchFolder folder("quillo-record-reference-", ScratchFolder::APART);
    fs::copy_file(QUILLO_SOURCE_DIR "/quillo-puzzle.txt", folder.path() / "quillo-puzzle.txt");
    const ToolRun run = runWithoutDisplay(folder.path(), "--record show.gif");
    EXPECT_EQ(run.status, 0) << run.err;
    return readFile(folder.path() / "show.gif");
  }();
  return bytes;
}

TEST_F(RecordProgram, RecordsTheBundledPuzzleWithNoDisplay) {
  const ToolRun run = runWithoutDisplay(folder, "--record show.gif");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, GREETING + PROMPT + "\n" + FOUND + NUMERAL_SEQUENCE + "\n");
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(entries(), (std::vector<std::string>{"quillo-puzzle.txt", "show.gif"}));

  // One frame for the click, one per feedback call of the search (the last of which stands on
  // for the second before the playback), one per cell played back, and the last board.
  kit::Grid<char> grid;
  coord start;
  readPuzzleFile(grid, start, (folder / "quillo-puzzle.txt").string());
  CountingDisplay counting;
  kit::Stack<coord> walk;
  ASSERT_TRUE(solvePuzzle(counting, grid, NUMERAL_SEQUENCE, start, walk));
  const GifAnimation gif = decodeGif(folder / "show.gif");
  EXPECT_EQ(gif.frames.size(),
            1 + static_cast<std::size_t>(counting.feedbackCalls()) + NUMERAL_SEQUENCE.size() + 1);
  EXPECT_TRUE(gif.loopsForever);
  EXPECT_LT(fs::file_size(folder / "show.gif"), 2u * 1024 * 1024);
}

TEST_F(RecordProgram, AnErrorEndsWithStatusOneAndNoFile) {
  fs::create_directories(folder / "sub");
  const struct {
    std::string args, out, err;
  } cases[] = {
      {"--record show.gif missing.txt", GREETING,
       "Error: Cannot open the puzzle file \"missing.txt\": No such file or directory\n"},
      {"--record nowhere/show.gif", "",
       "Error: Cannot write the recording \"nowhere/show.gif\": No such file or directory\n"},
      {"--record sub/", "", "Error: Cannot write the recording \"sub/\": it is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = runWithoutDisplay(folder, c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(entries(), (std::vector<std::string>{"quillo-puzzle.txt", "sub"}));
    EXPECT_TRUE(fs::is_empty(folder / "sub"));
  }
}

// Ctrl+C, a closed terminal or a kill while the recording is being written ends the program by
// that signal, and takes the unfinished file with it: nothing is left behind.
TEST_F(RecordProgram, ASignalDuringTheRecordingLeavesNoFile) {
  // A show of half an hour on a board whose cells are too small to draw: some hundred
  // thousand frames, so the recording takes long enough to be interrupted on the way.
  kit::Grid<char> grid;
  coord start;
  generateTimedPuzzle(grid, start, 1000, 1000, 1, 2000 * 1000);
  std::ofstream(folder / "long.txt") << formatPuzzleFile(grid, start);

  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string program = QUILLO_PROGRAM;
    const std::string gif = (folder / "show.gif").string();
    const std::string puzzle = (folder / "long.txt").string();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("--record"),
                            const_cast<char*>(gif.c_str()), const_cast<char*>(puzzle.c_str()),
                            nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The signal goes as soon as the temporary file is there.
    bool started = false;
    for (int i = 0; i < 20000 && !started; i++) {
      for (const auto& name : entries())
        started = started || name.find(".part") != std::string::npos;
      if (!started)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_TRUE(started) << "no temporary file appeared";
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the recording ended before the signal came";
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(entries(), (std::vector<std::string>{"long.txt", "quillo-puzzle.txt"}));
    // Each signal is judged on its own: what one left behind must not start the next early.
    for (const auto& name : entries()) {
      if (name != "long.txt" && name != "quillo-puzzle.txt")
        fs::remove(folder / name);
    }
  }
}

// What stands at a path, as lstat sees it, with a regular file's bytes and a link's target.
struct Entry {
  fs::file_type type = fs::file_type::none;
  unsigned permissions = 0;
  uid_t owner = 0;
  gid_t group = 0;
  dev_t device = 0;   // what a device node stands for
  std::string link;   // a symbolic link's target
  std::string bytes;  // a regular file's content
  bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& entry) {
  static const std::map<fs::file_type, const char*> TYPES = {
      {fs::file_type::regular, "file"},    {fs::file_type::directory, "directory"},
      {fs::file_type::symlink, "link"},    {fs::file_type::character, "character device"},
      {fs::file_type::fifo, "named pipe"}, {fs::file_type::socket, "socket"}};
  const auto type = TYPES.find(entry.type);
  out << (type != TYPES.end() ? type->second : "other") << " mode " << std::oct << entry.permissions
      << std::dec << " owner " << entry.owner << ":" << entry.group;
  if (!entry.link.empty())
    out << " -> " << entry.link;
  if (entry.type == fs::file_type::regular)
    out << ", " << entry.bytes.size() << " bytes \"" << entry.bytes.substr(0, 6) << "\"";
  return out;
}

// Everything in folder and below it, by path relative to it; links are not followed.
std::map<std::string, Entry> snapshot(const fs::path& folder) {
  std::map<std::string, Entry> entries;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    struct stat facts {};
    EXPECT_EQ(::lstat(item.path().c_str(), &facts), 0) << item.path();
    Entry entry;
    entry.type = item.symlink_status().type();
    entry.permissions = facts.st_mode & 07777;
    entry.owner = facts.st_uid;
    entry.group = facts.st_gid;
    if (S_ISCHR(facts.st_mode) || S_ISBLK(facts.st_mode))
      entry.device = facts.st_rdev;
    if (S_ISLNK(facts.st_mode))
      entry.link = fs::read_symlink(item.path()).string();
    if (S_ISREG(facts.st_mode))
      entry.bytes = readFile(item.path());
    entries[item.path().lexically_relative(folder).string()] = entry;
  }
  return entries;
}

// A file holding "old" with exactly mode; false where the system will not give it that mode.
bool withMode(const fs::path& file, mode_t mode) {
  std::ofstream(file) << "old";
  struct stat facts {};
  return ::chmod(file.c_str(), mode) == 0 && ::stat(file.c_str(), &facts) == 0 &&
         (facts.st_mode & 07777) == mode;
}

// What may be at show.gif when the program is asked to record there.
struct TargetCase {
  std::string name;
  // Puts it there (and what it needs beside it); false where this user cannot.
  bool (*make)(const fs::path& folder);
  // The file that then holds the recording, relative to the folder; empty where the target
  // is refused, for this reason.
  std::string destination;
  std::string reason;
};

const TargetCase TARGETS[] = {
    {"NewPath", [](const fs::path&) { return true; }, "show.gif", ""},
    {"PrivateFile",
     [](const fs::path& folder) {
       std::ofstream(folder / "show.gif") << "old";
       fs::permissions(folder / "show.gif", fs::perms::owner_read | fs::perms::owner_write);
       // Root can hand a file to another owner, whom the recording must keep.
       if (::geteuid() == 0) {
         EXPECT_EQ(::chown((folder / "show.gif").c_str(), 65534, 65534), 0);
       }
       return true;
     },
     "show.gif", ""},
    // Every permission bit is handed on, the set-group-ID and sticky bits with the others.
    {"SetGroupIdFile", [](const fs::path& folder) { return withMode(folder / "show.gif", 02750); },
     "show.gif", ""},
    {"StickyFile", [](const fs::path& folder) { return withMode(folder / "show.gif", 01604); },
     "show.gif", ""},
    {"LinkToAFile",
     [](const fs::path& folder) {
       fs::create_directories(folder / "sub");
       std::ofstream(folder / "sub" / "real.gif") << "old";
       fs::permissions(folder / "sub" / "real.gif", fs::perms(0640));
       fs::create_symlink("sub/real.gif", folder / "show.gif");
       return true;
     },
     "sub/real.gif", ""},
    {"LinkToNothingYet",
     [](const fs::path& folder) {
       fs::create_directories(folder / "sub");
       fs::create_symlink("sub/made.gif", folder / "show.gif");
       return true;
     },
     "sub/made.gif", ""},
    {"NamedPipe",
     [](const fs::path& folder) { return ::mkfifo((folder / "show.gif").c_str(), 0644) == 0; }, "",
     "it is a named pipe, not a regular file"},
    {"LinkToANamedPipe",
     [](const fs::path& folder) {
       fs::create_directories(folder / "sub");
       fs::create_symlink("sub/pipe", folder / "show.gif");
       return ::mkfifo((folder / "sub" / "pipe").c_str(), 0644) == 0;
     },
     "", "it is a named pipe, not a regular file"},
    {"Directory",
     [](const fs::path& folder) {
       fs::create_directories(folder / "show.gif");
       std::ofstream(folder / "show.gif" / "inside.txt") << "kept";
       return true;
     },
     "", "it is a directory"},
    {"CharacterDevice",
     [](const fs::path& folder) {
       // The null device's numbers, on a node of the test's own.
       return ::mknod((folder / "show.gif").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
     },
     "", "it is a character device, not a regular file"},
    {"Socket",
     [](const fs::path& folder) {
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       const std::string path = (folder / "show.gif").string();
       if (path.size() >= sizeof address.sun_path)
         return false;
       std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
       const int bound = ::socket(AF_UNIX, SOCK_STREAM, 0);
       const bool made =
           ::bind(bound, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
       ::close(bound);
       return made;
     },
     "", "it is a socket, not a regular file"},
};

void PrintTo(const TargetCase& target, std::ostream* out) {
  *out << target.name;
}

class RecordTarget : public RecordProgram, public ::testing::WithParamInterface<TargetCase> {};

// Only a regular file is written: one already there keeps its permissions and owner, a link
// stays a link and the file it leads to is replaced, and anything else is refused before the
// show begins and left as it was. No temporary file is left either way.
TEST_P(RecordTarget, IsARegularFileOrIsRefusedUntouched) {
  const TargetCase& target = GetParam();
  if (!target.make(folder))
    GTEST_SKIP() << "this user cannot make the " << target.name
                 << " here: " << std::strerror(errno);
  const std::map<std::string, Entry> before = snapshot(folder);
  const int status = waitFor(start({"--record", "show.gif"}));
  const std::map<std::string, Entry> after = snapshot(folder);

  if (target.destination.empty()) {
    EXPECT_TRUE(exitedWith(status, 1));
    EXPECT_EQ(out(), "");
    EXPECT_EQ(err(), "Error: Cannot write the recording \"show.gif\": " + target.reason + "\n");
    EXPECT_EQ(after, before);
    return;
  }
  EXPECT_TRUE(exitedWith(status, 0)) << err();
  EXPECT_EQ(out(), STORY);
  EXPECT_EQ(err(), "");
  // A new file gets what any new file gets: the permissions the umask leaves, this user.
  const mode_t umask = ::umask(0);
  ::umask(umask);
  Entry recorded{fs::file_type::regular, 0666 & ~umask, ::geteuid(), ::getegid(), 0, "", ""};
  if (before.count(target.destination) != 0)
    recorded = before.at(target.destination);
  recorded.bytes = referenceRecording();
  std::map<std::string, Entry> expected = before;
  expected[target.destination] = recorded;
  EXPECT_EQ(after, expected);
  EXPECT_FALSE(decodeGif(folder / target.destination).frames.empty());
}

INSTANTIATE_TEST_SUITE_P(Targets, RecordTarget, ::testing::ValuesIn(TARGETS),
                         [](const auto& info) { return info.param.name; });

// A standard stream that is closed when the program starts gets none of its files: the
// recording is the same as with every stream open, and the console text goes to no file.
// Where there is no null device to put on it, the run ends at once with status 1 and no file.
TEST_F(RecordProgram, AClosedStandardStreamTakesNoneOfTheProgramsFiles) {
  const std::optional<std::string> closed;
  const std::string missing =
      "Error: Cannot open the puzzle file \"missing.txt\": No such file or directory\n";
  const struct {
    std::string what;
    std::array<std::optional<std::string>, 3> files;
    std::string puzzle;  // as the command line names it, or empty for the bundled one
    int status;
    std::string out, err;
    bool nullDevice = true;  // false: the program sees an empty /dev
  } cases[] = {
      {"output closed", {"/dev/null", closed, ""}, "", 0, "", ""},
      {"error closed", {"/dev/null", "", closed}, "", 0, STORY, ""},
      {"output and error closed", {"/dev/null", closed, closed}, "", 0, "", ""},
      {"every stream closed", {closed, closed, closed}, "", 0, "", ""},
      {"output closed, an error", {"/dev/null", closed, ""}, "missing.txt", 1, "", missing},
      {"error closed, an error", {"/dev/null", "", closed}, "missing.txt", 1, GREETING, ""},
      {"output closed, no null device to put on it",
       {"/dev/null", closed, ""},
       "",
       1,
       "",
       "Error: Cannot open /dev/null for a closed standard stream: No such file or directory\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.nullDevice && !canRunWithoutNullDevice()) {
      std::cerr << "Not run: \"" << c.what
                << "\" (this system gives the test no mount namespace)\n";
      continue;
    }
    fs::remove(streams / "out.txt");
    fs::remove(streams / "err.txt");
    std::vector<std::string> args{"--record", "show.gif"};
    if (!c.puzzle.empty())
      args.push_back(c.puzzle);
    EXPECT_TRUE(exitedWith(waitFor(start(args, c.files, -1, false, c.nullDevice)), c.status));
    EXPECT_EQ(fs::exists(streams / "out.txt"), c.files[1].has_value());
    EXPECT_EQ(fs::exists(streams / "err.txt"), c.files[2].has_value());
    EXPECT_EQ(out(), c.out);
    EXPECT_EQ(err(), c.err);
    if (c.status == 0) {
      ASSERT_EQ(entries(), (std::vector<std::string>{"quillo-puzzle.txt", "show.gif"}));
      EXPECT_TRUE(readFile(folder / "show.gif") == referenceRecording())
          << "the recording differs from one made with every stream open";
      EXPECT_FALSE(decodeGif(folder / "show.gif").frames.empty());
      fs::remove(folder / "show.gif");
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"quillo-puzzle.txt"});
  }
}

// Console text that cannot be written ends the recording and leaves no file: a reader that
// goes away (quillo --record show.gif | head -c 10) ends the program by SIGPIPE, as it ends
// any program; where SIGPIPE is ignored, and on a full disk, the run ends with an error.
TEST_F(RecordProgram, ConsoleTextThatCannotBeWrittenLeavesNoFile) {
  const std::string cannot =
      "Error: Cannot write the recording \"show.gif\": error while writing the console text: ";
  enum Output { READ_TEN_BYTES, PIPE_CLOSED_AT_ONCE, FULL_DISK };
  const struct {
    std::string what;
    Output output;
    bool sigpipeIgnored;
    int signal;  // that ends the program, or 0 for its exit status 1
    std::string err;
  } cases[] = {
      {"a reader that takes ten bytes and goes", READ_TEN_BYTES, false, SIGPIPE, ""},
      {"a reader gone before the first line", PIPE_CLOSED_AT_ONCE, false, SIGPIPE, ""},
      {"a reader that goes, SIGPIPE ignored", READ_TEN_BYTES, true, 0,
       cannot + std::strerror(EPIPE) + "\n"},
      {"a full disk", FULL_DISK, false, 0, cannot + std::strerror(ENOSPC) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int status = 0;
    if (c.output == FULL_DISK) {
      status = waitFor(start({"--record", "show.gif"}, {"/dev/null", "/dev/full", ""}));
    } else {
      int ends[2];
      ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
      const pid_t child =
          start({"--record", "show.gif"}, {"/dev/null", "", ""}, ends[1], c.sigpipeIgnored);
      ::close(ends[1]);
      if (c.output == READ_TEN_BYTES) {
        std::string taken;
        char bytes[10];
        ssize_t count = 0;
        while (taken.size() < sizeof bytes &&
               (count = ::read(ends[0], bytes, sizeof bytes - taken.size())) > 0)
          taken.append(bytes, static_cast<std::size_t>(count));
        EXPECT_EQ(taken, "Welcome to");
      }
      ::close(ends[0]);
      status = waitFor(child);
    }
    if (c.signal != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
          << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exited") << " status "
          << WEXITSTATUS(status) << ": " << err();
    } else {
      EXPECT_TRUE(exitedWith(status, 1));
    }
    EXPECT_EQ(err(), c.err);
    EXPECT_EQ(entries(), std::vector<std::string>{"quillo-puzzle.txt"});
  }
}

}  // namespace
