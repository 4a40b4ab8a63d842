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

}  // namespace

struct GifEncoder::Stream {
  Stream(std::FILE* file, std::string refusal) : file_(file), refusal_(std::move(refusal)) {}
  ~Stream() {
    if (gif_ != nullptr)
      EGifCloseFile(gif_, nullptr);
  }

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

  void close() {
    int error = 0;
    GifFileType* gif = std::exchange(gif_, nullptr);
    if (EGifCloseFile(gif, &error) != GIF_OK)
      encodingFailed(error);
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
    raiseError(refusal_ + (reason != nullptr ? reason : "the GIF encoder failed"));
  }

  std::FILE* file_;
  std::string refusal_;
  GifFileType* gif_ = nullptr;
  Palette global_;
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
