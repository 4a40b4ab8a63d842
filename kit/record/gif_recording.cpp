// Supplies: a window that keeps every picture as a GIF frame and answers the click wait with a
// click, text from the build's rasterizer, a clock moved by the pauses. Lacks: a screen, keys,
// an error box and a step control.
//
// The recording platform and its GIF writer. Frames are encoded as the show runs and written
// through a buffered file beside the target. A write that fails (a full disk) is found when
// the recording finishes, so that it does not stop the show half way through a console line.
#include "kit/record/gif_recording.h"

#include <gif_lib.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/error.h"
#include "kit/paced_clock_window.h"
#include "kit/platform.h"
#include "kit/file_name.h"

namespace kit {
namespace {

constexpr int GIF_MIN_DELAY = 2;
constexpr int GIF_MAX_DELAY = 65535;
constexpr std::size_t GIF_MAX_COLORS = 256;

// Of a palette built for more colours than it holds, this many entries go to the colours
// that cover the most pixels, taken exactly; the rest go, one at a time, to the colour then
// farthest from every entry, so that no colour, however rare, is left far from its nearest.
constexpr std::size_t FREQUENT_ENTRIES = 128;

std::string quotedPath(const std::filesystem::path& path) {
  return "\"" + utf8FromPath(path) + "\"";
}

[[noreturn]] void cannotWrite(const std::filesystem::path& target, const std::string& reason) {
  raiseError("Cannot write the recording " + quotedPath(target) + ": " + reason);
}

std::string reasonOf(int error) {
  return error != 0 ? std::strerror(error) : "reason unknown";
}

GifColorType gifColor(std::uint32_t rgb) {
  return {static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
          static_cast<GifByteType>(rgb)};
}

long distance2(std::uint32_t a, std::uint32_t b) {
  const long dr = static_cast<long>((a >> 16) & 0xFF) - static_cast<long>((b >> 16) & 0xFF);
  const long dg = static_cast<long>((a >> 8) & 0xFF) - static_cast<long>((b >> 8) & 0xFF);
  const long db = static_cast<long>(a & 0xFF) - static_cast<long>(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

// What the recording's window shows: a copy of the presented image.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row, as the image holds them
  const std::uint32_t* row(int y) const {
    return pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
  }
};

// A frame's colours and the palette index of each.
struct Palette {
  std::vector<std::uint32_t> colors;                      // at most 256
  std::unordered_map<std::uint32_t, GifPixelType> index;  // every colour the frame holds

  // Whether color has an entry of its own, rather than only a nearest one.
  bool holdsExactly(std::uint32_t color) const {
    const auto found = index.find(color);
    return found != index.end() && colors[found->second] == color;
  }
};

// Exact when the histogram holds at most 256 colours; otherwise each colour gets its nearest
// entry of the palette described at FREQUENT_ENTRIES.
Palette paletteFor(const std::unordered_map<std::uint32_t, std::size_t>& histogram) {
  std::vector<std::pair<std::uint32_t, std::size_t>> byCount(histogram.begin(), histogram.end());
  // Most pixels first; equal counts by colour, so that the same frame always gets the same file.
  std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  Palette palette;
  if (byCount.size() <= GIF_MAX_COLORS) {
    for (const auto& [color, count] : byCount) {
      palette.index.emplace(color, static_cast<GifPixelType>(palette.colors.size()));
      palette.colors.push_back(color);
    }
    return palette;
  }
  for (std::size_t i = 0; i < FREQUENT_ENTRIES; i++)
    palette.colors.push_back(byCount[i].first);
  // Each colour's distance to its nearest entry so far.
  std::vector<long> nearest(byCount.size(), std::numeric_limits<long>::max());
  auto takeDistancesTo = [&](std::uint32_t entry) {
    for (std::size_t i = 0; i < byCount.size(); i++)
      nearest[i] = std::min(nearest[i], distance2(byCount[i].first, entry));
  };
  for (const std::uint32_t entry : palette.colors)
    takeDistancesTo(entry);
  while (palette.colors.size() < GIF_MAX_COLORS) {
    const std::size_t farthest = static_cast<std::size_t>(
        std::max_element(nearest.begin(), nearest.end()) - nearest.begin());
    palette.colors.push_back(byCount[farthest].first);
    takeDistancesTo(byCount[farthest].first);
  }
  for (const auto& [color, count] : byCount) {
    std::size_t best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (std::size_t e = 0; e < palette.colors.size() && bestDistance > 0; e++) {
      const long d = distance2(color, palette.colors[e]);
      if (d < bestDistance) {
        bestDistance = d;
        best = e;
      }
    }
    palette.index.emplace(color, static_cast<GifPixelType>(best));
  }
  return palette;
}

// A colour map of the palette's colours, padded to the power of two the format requires.
ColorMapObject* colorMapOf(const Palette& palette) {
  int size = 2;
  while (static_cast<std::size_t>(size) < palette.colors.size())
    size *= 2;
  std::vector<GifColorType> colors(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < palette.colors.size(); i++)
    colors[i] = gifColor(palette.colors[i]);
  ColorMapObject* map = GifMakeMapObject(size, colors.data());
  if (map == nullptr)
    throw std::bad_alloc();
  return map;
}

struct ColorMapDeleter {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColorMap = std::unique_ptr<ColorMapObject, ColorMapDeleter>;

// The GIF stream: its screen and global colour map come from the first frame; every later
// frame uses the global map when it holds all of the frame's colours, and a map of its own
// otherwise.
class GifWriter {
 public:
  GifWriter(std::FILE* file, const std::filesystem::path& target) : file_(file), target_(target) {}
  ~GifWriter() {
    if (gif_ != nullptr)
      EGifCloseFile(gif_, nullptr);
  }
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // One frame: rect of canvas (its top-left pixel alone when rect is empty) shown for delay
  // hundredths of a second.
  void addFrame(const Picture& canvas, PixelRect rect, int delay) {
    if (rect.isEmpty())
      rect = {0, 0, 1, 1};
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    std::unordered_map<std::uint32_t, std::size_t> histogram;
    for (int y = rect.top; y < rect.bottom; y++) {
      const std::uint32_t* row = canvas.row(y);
      for (int x = rect.left; x < rect.right; x++)
        histogram[row[x]]++;
    }
    const Palette* palette = &global_;
    Palette own;
    ColorMap localMap;
    if (gif_ == nullptr) {
      global_ = paletteFor(histogram);
      start(canvas.width, canvas.height);
    } else if (!std::all_of(histogram.begin(), histogram.end(),
                            [&](const auto& entry) { return global_.holdsExactly(entry.first); })) {
      own = paletteFor(histogram);
      localMap.reset(colorMapOf(own));
      palette = &own;
    }

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
    if (!localMap && gif_->Image.ColorMap != nullptr) {
      // giflib keeps a copy of the last frame's own map and, given none for this frame, drops
      // the copy without freeing it.
      GifFreeMapObject(gif_->Image.ColorMap);
      gif_->Image.ColorMap = nullptr;
    }
    check(EGifPutImageDesc(gif_, rect.left, rect.top, width, height, false, localMap.get()));
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    for (int y = rect.top; y < rect.bottom; y++) {
      const std::uint32_t* row = canvas.row(y);
      for (int x = 0; x < width; x++)
        line[static_cast<std::size_t>(x)] = palette->index.at(row[rect.left + x]);
      check(EGifPutLine(gif_, line.data(), width));
    }
  }

  bool started() const { return gif_ != nullptr; }

  // Writes the trailer. Write failures are the caller's to find in the file's own state.
  void close() {
    int error = 0;
    GifFileType* gif = std::exchange(gif_, nullptr);
    if (EGifCloseFile(gif, &error) != GIF_OK)
      encodingFailed(error);
  }

 private:
  static int writeBytes(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* file = static_cast<std::FILE*>(gif->UserData);
    // A short write leaves the file's error flag set; it is reported when the file closes.
    std::fwrite(bytes, 1, static_cast<std::size_t>(count), file);
    return count;
  }

  void start(int width, int height) {
    int error = 0;
    gif_ = EGifOpen(file_, writeBytes, &error);
    if (gif_ == nullptr)
      encodingFailed(error);
    EGifSetGifVersion(gif_, true);
    const ColorMap globalMap(colorMapOf(global_));
    check(EGifPutScreenDesc(gif_, width, height, 8, 0, globalMap.get()));
    // NETSCAPE2.0, sub-block 1, loop count 0: the animation loops for ever.
    static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A',
                                              'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};
    check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
    check(EGifPutExtensionBlock(gif_, sizeof application, application));
    check(EGifPutExtensionBlock(gif_, sizeof loop, loop));
    check(EGifPutExtensionTrailer(gif_));
  }

  void check(int result) {
    if (result != GIF_OK)
      encodingFailed(gif_->Error);
  }

  [[noreturn]] void encodingFailed(int error) {
    const char* reason = GifErrorString(error);
    cannotWrite(target_, reason != nullptr ? reason : "the GIF encoder failed");
  }

  std::FILE* file_;
  std::filesystem::path target_;
  GifFileType* gif_ = nullptr;
  Palette global_;
};

}  // namespace

int gifDelay(double milliseconds) {
  const double wholeMs = std::round(std::max(milliseconds, 0.0));
  const double hundredths = std::round(wholeMs / 10);
  return static_cast<int>(std::clamp<double>(hundredths, GIF_MIN_DELAY, GIF_MAX_DELAY));
}

#ifndef _WIN32
namespace {

// While a recording is written, a signal that ends the program (Ctrl+C, a closed terminal, a
// kill, a reader of the console output that went away) first removes its temporary file, so
// that nothing is left behind then either; the signal then does what it did before. Only
// async-signal-safe calls are made in the handler, on a name copied in advance.
class TemporaryRemovedOnSignal {
 public:
  explicit TemporaryRemovedOnSignal(const std::filesystem::path& temporary) {
    const std::string name = temporary.string();
    if (name.size() >= sizeof name_)
      return;  // not expected: such a path could not have been opened
    std::memcpy(name_, name.c_str(), name.size() + 1);
    for (std::size_t i = 0; i < SIGNALS.size(); i++) {
      sigaction(SIGNALS[i], nullptr, &previous_[i]);
      // A signal the program was started ignoring (Ctrl+C in a background job) stays ignored.
      if (previous_[i].sa_handler == SIG_IGN)
        continue;
      struct sigaction action {};
      action.sa_handler = removeAndRaise;
      sigemptyset(&action.sa_mask);
      sigaction(SIGNALS[i], &action, nullptr);
    }
    installed_ = true;
  }
  ~TemporaryRemovedOnSignal() {
    if (!installed_)
      return;
    for (std::size_t i = 0; i < SIGNALS.size(); i++)
      sigaction(SIGNALS[i], &previous_[i], nullptr);
  }
  TemporaryRemovedOnSignal(const TemporaryRemovedOnSignal&) = delete;
  TemporaryRemovedOnSignal& operator=(const TemporaryRemovedOnSignal&) = delete;

 private:
  static constexpr std::array<int, 4> SIGNALS{SIGINT, SIGTERM, SIGHUP, SIGPIPE};

  static void removeAndRaise(int signal) {
    if (name_[0] != '\0')
      ::unlink(name_);
    for (std::size_t i = 0; i < SIGNALS.size(); i++) {
      if (SIGNALS[i] == signal)
        sigaction(signal, &previous_[i], nullptr);
    }
    ::raise(signal);
  }

  // One recording is written at a time.
  static inline char name_[4096] = {};
  static inline std::array<struct sigaction, SIGNALS.size()> previous_{};
  bool installed_ = false;
};

}  // namespace
#else
// The Windows console ends the program on Ctrl+C from a thread of its own, where the file
// cannot be removed while it is open: nothing is done there.
class TemporaryRemovedOnSignal {
 public:
  explicit TemporaryRemovedOnSignal(const std::filesystem::path&) {}
};
#endif

struct RecordingState {
  std::filesystem::path target;
  // The file the recording replaces or creates: target, or where its symbolic links lead.
  std::filesystem::path destination;
  std::filesystem::path temporary;
  std::FILE* file = nullptr;
  std::optional<TemporaryRemovedOnSignal> removedOnSignal;
  std::optional<GifWriter> writer;
  // What the recording's window was last shown, and the part of it that changed since the
  // last frame was written.
  std::optional<Picture> canvas;
  PixelRect unwritten;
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
  }

  void removeTemporary() {
    if (file != nullptr) {
      std::fclose(file);
      file = nullptr;
    }
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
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

// A name beside target that nothing else uses, made from random digits.
std::filesystem::path temporaryNameBeside(const std::filesystem::path& target, unsigned number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, ".%08x.part", number);
  std::filesystem::path name = ".";
  name += target.filename();
  name += digits;
  return target.parent_path() / name;
}

#ifndef _WIN32
// What a file already at the destination passes on to the recording that replaces it.
using FileFacts = struct stat;

// The file that a recording of target goes to: target itself, or the file its chain of
// symbolic links ends at, so that a link stays a link and the file it points to is replaced.
// The temporary file goes beside that file, where renaming it onto that file is atomic.
std::filesystem::path followLinks(const std::filesystem::path& target) {
  // As many links as the system itself follows in one path before it gives up.
  constexpr int MOST_LINKS = 40;
  std::filesystem::path path = target;
  for (int links = 0;; links++) {
    struct stat facts {};
    if (::lstat(path.c_str(), &facts) != 0 || !S_ISLNK(facts.st_mode))
      return path;
    if (links == MOST_LINKS)
      cannotWrite(target, reasonOf(ELOOP));
    std::error_code error;
    const std::filesystem::path next = std::filesystem::read_symlink(path, error);
    if (error)
      cannotWrite(target, error.message());
    // A relative link is taken from the folder that holds it; an absolute one replaces the path.
    path = path.parent_path() / next;
  }
}

// Only a regular file is replaced: a device, a named pipe or a socket is no place for a GIF,
// and renaming a file onto one would put a file in its place.
[[noreturn]] void notRegular(const std::filesystem::path& target, mode_t mode) {
  if (S_ISDIR(mode))
    cannotWrite(target, "it is a directory");
  std::string kind = "not a regular file";
  if (S_ISCHR(mode))
    kind = "a character device, not a regular file";
  else if (S_ISBLK(mode))
    kind = "a block device, not a regular file";
  else if (S_ISFIFO(mode))
    kind = "a named pipe, not a regular file";
  else if (S_ISSOCK(mode))
    kind = "a socket, not a regular file";
  cannotWrite(target, "it is " + kind);
}

// The file already at destination, if any, which must be a regular file that could be written.
// Only its kind is looked at before it is opened: opening a named pipe would wait for a reader,
// and a device may act on being opened.
std::optional<FileFacts> existingFile(const std::filesystem::path& target,
                                      const std::filesystem::path& destination) {
  FileFacts facts{};
  if (::lstat(destination.c_str(), &facts) != 0) {
    if (errno == ENOENT)
      return std::nullopt;
    cannotWrite(target, reasonOf(errno));
  }
  if (!S_ISREG(facts.st_mode))
    notRegular(target, facts.st_mode);
  // Opened for appending, it is not changed; opened without waiting and looked at again, in
  // case something else has taken its place since.
  const int descriptor =
      ::open(destination.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0)
    cannotWrite(target, reasonOf(errno));
  const int looked = ::fstat(descriptor, &facts);
  const int lookError = errno;
  ::close(descriptor);
  if (looked != 0)
    cannotWrite(target, reasonOf(lookError));
  if (!S_ISREG(facts.st_mode))
    notRegular(target, facts.st_mode);
  return facts;
}

// Creates the temporary file for writing, close-on-exec, only if the name is free; null when
// it is taken. In place of an existing file, it gets that file's permissions and, where the
// process may give it away, its owner and group; a new file gets a new file's permissions.
std::FILE* createTemporary(const std::filesystem::path& target,
                           const std::filesystem::path& temporary,
                           const std::optional<FileFacts>& existing) {
  // One that replaces a file stays private until it has that file's permissions.
  const int descriptor =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
             existing ? 0600 : 0666);
  if (descriptor < 0) {
    if (errno == EEXIST)
      return nullptr;
    cannotWrite(target, reasonOf(errno));
  }
  auto fail = [&](int error) {
    ::close(descriptor);
    ::unlink(temporary.c_str());
    cannotWrite(target, reasonOf(error));
  };
  // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
  if (existing && ::fchown(descriptor, existing->st_uid, existing->st_gid) != 0 && errno != EPERM)
    fail(errno);
  if (existing && ::fchmod(descriptor, existing->st_mode & 07777) != 0)
    fail(errno);
  errno = 0;
  std::FILE* file = ::fdopen(descriptor, "wb");
  if (file == nullptr)
    fail(errno);
  return file;
}
#else
// Windows hands nothing on from a file that is replaced.
struct FileFacts {};

std::filesystem::path followLinks(const std::filesystem::path& target) {
  return target;
}

// The file already at destination, if any: only one that could be written is replaced.
std::optional<FileFacts> existingFile(const std::filesystem::path& target,
                                      const std::filesystem::path& destination) {
  std::error_code error;
  if (std::filesystem::is_directory(destination, error))
    cannotWrite(target, "it is a directory");
  if (!std::filesystem::exists(destination, error))
    return std::nullopt;
  // Opened for appending, it is not changed.
  errno = 0;
  std::FILE* file = openFile(destination, "ab");
  if (file == nullptr)
    cannotWrite(target, reasonOf(errno));
  std::fclose(file);
  return FileFacts{};
}

// Creates the temporary file for writing; its name was free a moment ago.
std::FILE* createTemporary(const std::filesystem::path& target,
                           const std::filesystem::path& temporary,
                           const std::optional<FileFacts>&) {
  errno = 0;
  std::FILE* file = openFile(temporary, "wb");
  if (file == nullptr)
    cannotWrite(target, reasonOf(errno));
  return file;
}
#endif

}  // namespace

GifRecording::GifRecording(const std::filesystem::path& target)
    : state_(std::make_shared<RecordingState>()) {
  state_->target = target;
  if (target.filename().empty())
    cannotWrite(target, "it is a directory");
  state_->destination = followLinks(target);
  const std::optional<FileFacts> existing = existingFile(target, state_->destination);
  std::random_device seed;
  std::mt19937 numbers(seed());
  std::error_code error;
  // A random name that is taken already is passed over. (Not every C library the program
  // builds with can create a file only if it is new, hence the look first.)
  for (int attempt = 0; attempt < 100; attempt++) {
    state_->temporary = temporaryNameBeside(state_->destination, static_cast<unsigned>(numbers()));
    if (std::filesystem::exists(state_->temporary, error))
      continue;
    // Guarded before it exists, so that no signal finds the file there and unguarded.
    state_->removedOnSignal.emplace(state_->temporary);
    state_->file = createTemporary(target, state_->temporary, existing);
    if (state_->file == nullptr) {
      // Taken since the look, by a file that is not this recording's to remove.
      state_->removedOnSignal.reset();
      continue;
    }
    state_->writer.emplace(state_->file, target);
    return;
  }
  cannotWrite(target, "no free name for a temporary file beside it");
}

GifRecording::~GifRecording() {
  if (!state_->done) {
    state_->writer.reset();
    state_->removeTemporary();
  }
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
      cannotWrite(state.target, "nothing was shown to record");
    state.writeFrame(RECORDED_LAST_MS);
    state.writer->close();
    std::FILE* file = std::exchange(state.file, nullptr);
    errno = 0;
    const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
      cannotWrite(state.target, reasonOf(writeError != 0 ? writeError : errno));
    std::error_code error;
    std::filesystem::rename(state.temporary, state.destination, error);
    if (error)
      cannotWrite(state.target, error.message());
    state.done = true;
    state.removedOnSignal.reset();
  } catch (...) {
    state.writer.reset();
    state.removeTemporary();
    throw;
  }
}

}  // namespace kit
