// The GIF encoder: a palette for each frame, exact where it can be, and the frames written
// with giflib through a file the caller owns.
#include "kit/record/gif_encoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/error.h"
#include "kit/record/gif_recording.h"

namespace kit {
namespace {

constexpr int GIF_MIN_DELAY = 2;
constexpr int GIF_MAX_DELAY = 65535;
constexpr std::size_t GIF_MAX_COLORS = 256;

// Of a palette built for more colours than it holds, this many entries go to the colours
// that cover the most pixels, taken exactly; the rest go, one at a time, to the colour then
// farthest from every entry, so that no colour, however rare, is left far from its nearest.
constexpr std::size_t FREQUENT_ENTRIES = 128;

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

// A colour map of the palette's colours, padded to the power of two the format requires, with
// room for at least entries entries.
ColorMapObject* colorMapOf(const Palette& palette, std::size_t entries = 0) {
  int size = 2;
  while (static_cast<std::size_t>(size) < std::max(palette.colors.size(), entries))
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

}  // namespace

struct GifEncoder::Stream {
  Stream(std::FILE* file, std::string refusal) : file_(file), refusal_(std::move(refusal)) {}
  ~Stream() {
    if (gif_ != nullptr)
      EGifCloseFile(gif_, nullptr);
  }

  // A frame is held back until the next one shows that the picture has changed: until then
  // each wait that shows the same picture only lengthens it.
  void addFrame(const Picture& canvas, const PixelRect& rect, int delay) {
    if (pending_.pixels.empty()) {
      pending_ = canvas;
      pendingChange_ = {0, 0, canvas.width, canvas.height};
      pendingDelay_ = delay;
      return;
    }
    if (!differs(canvas, pending_, rect)) {
      if (pendingDelay_ + delay <= GIF_MAX_DELAY) {
        pendingDelay_ += delay;
        return;
      }
      // Too long for one frame: the same picture again, for the rest.
      writePending();
      pendingDelay_ = delay;
      return;
    }
    writePending();
    copyRect(canvas, pending_, rect);
    pendingChange_ = rect;
    pendingDelay_ = delay;
  }

  void close() {
    if (!pending_.pixels.empty())
      writePending();
    int error = 0;
    GifFileType* gif = std::exchange(gif_, nullptr);
    if (EGifCloseFile(gif, &error) != GIF_OK)
      encodingFailed(error);
  }

 private:
  static void copyRect(const Picture& from, Picture& to, const PixelRect& rect) {
    for (int y = rect.top; y < rect.bottom; y++) {
      const std::uint32_t* row = from.row(y);
      std::copy(row + rect.left, row + rect.right,
                to.pixels.begin() + (static_cast<std::ptrdiff_t>(y) * to.width + rect.left));
    }
  }

  static bool differs(const Picture& a, const Picture& b, const PixelRect& rect) {
    for (int y = rect.top; y < rect.bottom; y++) {
      if (!std::equal(a.row(y) + rect.left, a.row(y) + rect.right, b.row(y) + rect.left))
        return true;
    }
    return false;
  }

  // The smallest rectangle within rect that holds every pixel where a and b differ; empty when
  // none does.
  static PixelRect differingPart(const Picture& a, const Picture& b, const PixelRect& rect) {
    PixelRect part;
    for (int y = rect.top; y < rect.bottom; y++) {
      const std::uint32_t* rowA = a.row(y);
      const std::uint32_t* rowB = b.row(y);
      int left = rect.left;
      while (left < rect.right && rowA[left] == rowB[left])
        left++;
      if (left == rect.right)
        continue;
      int right = rect.right;
      while (rowA[right - 1] == rowB[right - 1])
        right--;
      part = unite(part, {left, y, right, y + 1});
    }
    return part;
  }

  // Writes the frame held back: the first whole, each later one as the part of the picture
  // that differs from what the frames before it left on the screen.
  void writePending() {
    if (shown_.pixels.empty()) {
      writeFrame(pending_, pendingChange_, pendingDelay_);
      shown_ = pending_;
    } else {
      writeFrame(pending_, differingPart(pending_, shown_, pendingChange_), pendingDelay_);
      copyRect(pending_, shown_, pendingChange_);
    }
    pendingChange_ = {};
  }

  // One way to write a frame: its colour map, if it brings its own, the palette index of each
  // pixel, and the index that leaves a pixel as it was, if any.
  struct Encoding {
    const Palette* palette = nullptr;
    ColorMap localMap;
    int transparent = NO_TRANSPARENT_COLOR;
    std::vector<GifByteType> bytes;  // the image as written: descriptor, map and pixels
  };

  // Writes rect of canvas, shown for delay hundredths. The first frame is written whole, with
  // its colours as the global map. A later frame is written whichever of these ways takes the
  // fewest bytes: every pixel of rect, in the global map when that holds all of its colours
  // exactly and otherwise in a map of its own; or only the pixels that changed, with the others
  // transparent, in a map of their colours and the transparent entry, or in the global map
  // when that holds their colours and has an entry to spare. Either way, the screen shows the
  // same picture.
  void writeFrame(const Picture& canvas, PixelRect rect, int delay) {
    if (rect.isEmpty())
      rect = {0, 0, 1, 1};
    const bool first = gif_ == nullptr;
    std::unordered_map<std::uint32_t, std::size_t> histogram;
    std::unordered_map<std::uint32_t, std::size_t> changed;  // the colours of changed pixels
    for (int y = rect.top; y < rect.bottom; y++) {
      const std::uint32_t* row = canvas.row(y);
      const std::uint32_t* before = first ? nullptr : shown_.row(y);
      for (int x = rect.left; x < rect.right; x++) {
        histogram[row[x]]++;
        if (before != nullptr && before[x] != row[x])
          changed[row[x]]++;
      }
    }
    if (first) {
      global_ = paletteFor(histogram);
      start(canvas.width, canvas.height);
    }
    auto holdsAll = [&](const std::unordered_map<std::uint32_t, std::size_t>& colours) {
      return std::all_of(colours.begin(), colours.end(),
                         [&](const auto& entry) { return global_.holdsExactly(entry.first); });
    };

    std::vector<Encoding> ways;
    Palette opaqueOwn, changedOwn;
    {
      Encoding opaque;
      if (first || holdsAll(histogram)) {
        opaque.palette = &global_;
      } else {
        opaqueOwn = paletteFor(histogram);
        opaque.localMap.reset(colorMapOf(opaqueOwn));
        opaque.palette = &opaqueOwn;
      }
      ways.push_back(std::move(opaque));
    }
    if (!first && !changed.empty() && changed.size() < GIF_MAX_COLORS) {
      Encoding own;
      changedOwn = paletteFor(changed);
      own.transparent = static_cast<int>(changedOwn.colors.size());
      own.localMap.reset(colorMapOf(changedOwn, changedOwn.colors.size() + 1));
      own.palette = &changedOwn;
      ways.push_back(std::move(own));
      if (global_.colors.size() < static_cast<std::size_t>(globalMapSize_) && holdsAll(changed)) {
        Encoding global;
        global.palette = &global_;
        global.transparent = static_cast<int>(global_.colors.size());
        ways.push_back(std::move(global));
      }
    }
    for (Encoding& way : ways)
      way.bytes = imageBytes(canvas, rect, way, first);
    const Encoding& best = *std::min_element(
        ways.begin(), ways.end(),
        [](const auto& a, const auto& b) { return a.bytes.size() < b.bytes.size(); });

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = best.transparent;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
    // The image goes into the stream as giflib encoded it, through the stream's own writer.
    writeBytes(gif_, best.bytes.data(), static_cast<int>(best.bytes.size()));
  }

  // The image rect of canvas as giflib writes it in the given way, encoded in a stream of its
  // own whose screen has the global map.
  std::vector<GifByteType> imageBytes(const Picture& canvas, const PixelRect& rect,
                                      const Encoding& way, bool first) {
    std::vector<GifByteType> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendBytes, &error);
    if (gif == nullptr)
      encodingFailed(error);
    // Closed at the end, which writes a trailer that is not the image's.
    struct Closer {
      GifFileType* gif;
      ~Closer() { EGifCloseFile(gif, nullptr); }
    } closer{gif};
    auto check = [&](int result) {
      if (result != GIF_OK)
        encodingFailed(gif->Error);
    };
    check(EGifPutScreenDesc(gif, canvas.width, canvas.height, 8, 0, globalMap_.get()));
    const std::size_t start = bytes.size();
    const int width = rect.right - rect.left;
    check(EGifPutImageDesc(gif, rect.left, rect.top, width, rect.bottom - rect.top, false,
                           way.localMap.get()));
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    for (int y = rect.top; y < rect.bottom; y++) {
      const std::uint32_t* row = canvas.row(y);
      const std::uint32_t* before = first ? nullptr : shown_.row(y);
      for (int x = 0; x < width; x++) {
        const std::uint32_t pixel = row[rect.left + x];
        line[static_cast<std::size_t>(x)] =
            way.transparent != NO_TRANSPARENT_COLOR && before[rect.left + x] == pixel
                ? static_cast<GifPixelType>(way.transparent)
                : way.palette->index.at(pixel);
      }
      check(EGifPutLine(gif, line.data(), width));
    }
    return {bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end()};
  }

  static int appendBytes(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* sink = static_cast<std::vector<GifByteType>*>(gif->UserData);
    sink->insert(sink->end(), bytes, bytes + count);
    return count;
  }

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
    globalMap_.reset(colorMapOf(global_));
    globalMapSize_ = globalMap_->ColorCount;
    check(EGifPutScreenDesc(gif_, width, height, 8, 0, globalMap_.get()));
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
    raiseError(refusal_ + (reason != nullptr ? reason : "the GIF encoder failed"));
  }

  std::FILE* file_;
  std::string refusal_;
  GifFileType* gif_ = nullptr;
  Palette global_;
  ColorMap globalMap_;
  int globalMapSize_ = 0;
  // What the frames written so far leave on the screen.
  Picture shown_;
  // The frame held back: its picture, the part of it that may differ from shown_, and how
  // long it stands, in hundredths of a second.
  Picture pending_;
  PixelRect pendingChange_;
  int pendingDelay_ = 0;
};

GifEncoder::GifEncoder(std::FILE* file, std::string refusal)
    : stream_(std::make_unique<Stream>(file, std::move(refusal))) {}

GifEncoder::~GifEncoder() = default;

void GifEncoder::addFrame(const Picture& canvas, PixelRect rect, int delay) {
  stream_->addFrame(canvas, rect, delay);
}

void GifEncoder::close() {
  stream_->close();
}

int gifDelay(double milliseconds) {
  const double wholeMs = std::round(std::max(milliseconds, 0.0));
  const double hundredths = std::round(wholeMs / 10);
  return static_cast<int>(std::clamp<double>(hundredths, GIF_MIN_DELAY, GIF_MAX_DELAY));
}

}  // namespace kit
