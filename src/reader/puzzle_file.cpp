// The puzzle reader: the header's four numbers, then the grid's rows, with every failure
// reported against the file and, where there is one, the line.
#include "reader/puzzle_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ios>
#include <istream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "kit/error.h"
#include "kit/file_access.h"
#include "kit/file_name.h"

namespace {

constexpr std::int64_t INT32_LOWEST = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t INT32_HIGHEST = std::numeric_limits<std::int32_t>::max();

// A token quoted in a message is cut after this many characters.
constexpr std::size_t QUOTE_LIMIT = 20;

// Blanks, tabs and line ends: what may stand before a number.
bool isWhite(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(int c) {
  return c >= '0' && c <= '9';
}

// A token as it appears in a message: unprintable bytes as \xNN, and "..." when the file
// holds more of it than was kept.
std::string shown(const std::string& token, bool cut) {
  static const char* const HEX = "0123456789ABCDEF";
  std::string text;
  for (const char ch : token) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte > 0x20 && byte < 0x7F) {
      text += ch;
    } else {
      text += "\\x";
      text += HEX[byte >> 4];
      text += HEX[byte & 0xF];
    }
  }
  if (cut)
    text += "...";
  return text;
}

std::string quoted(const std::string& token, bool cut) {
  std::string text(1, '"');
  text += shown(token, cut);
  text += '"';
  return text;
}

// The bytes left in the stream from where it stands, when it can tell (a file or a string can,
// a pipe cannot). The stream is left where it was.
std::optional<std::uintmax_t> bytesLeft(std::istream& in, const std::string& name) {
  std::streambuf* const buffer = in.rdbuf();
  if (buffer == nullptr)
    return std::nullopt;
  const std::streampos failed(std::streamoff(-1));
  const std::streampos here = buffer->pubseekoff(0, std::ios::cur, std::ios::in);
  if (here == failed)
    return std::nullopt;
  const std::streampos end = buffer->pubseekoff(0, std::ios::end, std::ios::in);
  if (buffer->pubseekpos(here, std::ios::in) == failed)
    kit::raiseError(name + ": cannot return to the start of the puzzle after measuring its size");
  if (end == failed || end < here)
    return std::nullopt;
  return static_cast<std::uintmax_t>(end - here);
}

// The puzzle as a stream of bytes, taken as they are so that every platform sees the same
// bytes; line ends are interpreted here. Keeps only a fixed-size buffer, however long the lines
// are, and counts lines for the messages.
class PuzzleSource {
 public:
  PuzzleSource(std::istream& in, const std::string& name)
      : in_(in), name_(name), buffer_(1 << 16), size_(bytesLeft(in, name)) {}

  std::int64_t line() const { return line_; }

  // Bytes not yet read, when the file's size is known.
  std::optional<std::uintmax_t> remainingBytes() const {
    if (!size_)
      return std::nullopt;
    return *size_ > consumed_ ? *size_ - consumed_ : 0;
  }

  // The next byte (0 to 255) without taking it, or EOF at the end of the file.
  int peek() {
    if (!fill())
      return EOF;
    return static_cast<unsigned char>(buffer_[next_]);
  }

  // Skips a UTF-8 byte-order mark, as some editors write at the start of a text file. Only
  // valid before anything has been read.
  void skipByteOrderMark() {
    static const char MARK[] = "\xEF\xBB\xBF";
    const std::size_t length = sizeof MARK - 1;
    // The first fill reads as much of the stream as the buffer holds, so a mark at the start is
    // whole in the buffer unless the stream ends within it.
    if (fill() && end_ - next_ >= length &&
        std::memcmp(buffer_.data() + next_, MARK, length) == 0) {
      next_ += length;
      consumed_ += length;
    }
  }

  // Takes the byte that peek() returned; only valid when that was not EOF.
  void advance() {
    if (buffer_[next_] == '\n')
      ++line_;
    ++next_;
    ++consumed_;
  }

  // Skips everything up to and including the next line feed (or to the end of the file).
  void skipRestOfLine() {
    while (fill()) {
      const char* from = buffer_.data() + next_;
      const std::size_t available = end_ - next_;
      const void* lineFeed = std::memchr(from, '\n', available);
      const std::size_t taken =
          lineFeed ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - from) + 1
                   : available;
      next_ += taken;
      consumed_ += taken;
      if (lineFeed) {
        ++line_;
        return;
      }
    }
  }

  // Reads one signed 32-bit decimal integer, skipping white space before it. `what` names the
  // value in messages ("the column count").
  std::int32_t readInteger(const std::string& what) {
    int c = peek();
    while (c != EOF && isWhite(c)) {
      advance();
      c = peek();
    }
    const std::int64_t numberLine = line_;
    if (c == EOF)
      fail(numberLine, "expected " + what + ", found the end of the file");

    std::string token;  // the number's text, as far as a message may quote it
    bool negative = false;
    if (c == '+' || c == '-') {
      negative = c == '-';
      token += static_cast<char>(c);
      advance();
      c = peek();
    }
    if (c == EOF || !isDigit(c)) {
      const bool cut = takeRestOfToken(token);
      fail(numberLine, "expected " + what + ", found " + quoted(token, cut));
    }

    std::int64_t magnitude = 0;
    bool tooLarge = false;  // once set, magnitude stops growing; the digits are still taken
    bool cut = false;
    while (c != EOF && isDigit(c)) {
      if (!tooLarge) {
        magnitude = magnitude * 10 + (c - '0');
        tooLarge = magnitude > -INT32_LOWEST;
      }
      if (token.size() < QUOTE_LIMIT) {
        token += static_cast<char>(c);
      } else {
        cut = true;
      }
      advance();
      c = peek();
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (tooLarge || value < INT32_LOWEST || value > INT32_HIGHEST) {
      fail(numberLine, what + " " + shown(token, cut) + " does not fit a 32-bit integer");
    }
    return static_cast<std::int32_t>(value);
  }

  [[noreturn]] void fail(std::int64_t line, const std::string& problem) const {
    kit::raiseError(name_ + ", line " + std::to_string(line) + ": " + problem);
  }

  [[noreturn]] void fail(const std::string& problem) const {
    kit::raiseError(name_ + ": " + problem);
  }

 private:
  // Makes sure a byte is buffered; false at the end of the file.
  bool fill() {
    if (next_ < end_)
      return true;
    next_ = 0;
    errno = 0;
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    end_ = static_cast<std::size_t>(in_.gcount());
    if (in_.bad()) {
      // A file stream leaves the system's reason in errno.
      const int reason = errno;
      fail(std::string("error while reading the file: ") +
           (reason != 0 ? std::strerror(reason) : "reason unknown"));
    }
    return end_ > 0;
  }

  // Appends the rest of a non-number token (up to white space) to token, keeping at most
  // QUOTE_LIMIT characters; true if the token went on beyond what was kept.
  bool takeRestOfToken(std::string& token) {
    for (int c = peek(); c != EOF && !isWhite(c); c = peek()) {
      if (token.size() == QUOTE_LIMIT)
        return true;
      token += static_cast<char>(c);
      advance();
    }
    return false;
  }

  std::istream& in_;
  std::string name_;
  std::vector<char> buffer_;
  std::size_t next_ = 0;                // the next unread byte in buffer_
  std::size_t end_ = 0;                 // one past the last valid byte in buffer_
  std::optional<std::uintmax_t> size_;  // the bytes the stream held at the start, if known
  std::uintmax_t consumed_ = 0;
  std::int64_t line_ = 1;
};

[[noreturn]] void cannotOpen(const std::string& fileName, int reason) {
  kit::raiseError("Cannot open the puzzle file \"" + fileName +
                  "\": " + (reason != 0 ? std::strerror(reason) : "reason unknown"));
}

}  // namespace

void readPuzzleFile(kit::Grid<char>& grid, coord& start, const std::string& fileName) {
  const std::filesystem::path path = kit::pathFromUtf8(fileName);
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    // Opening a directory for reading may succeed; reading it then fails less clearly.
    kit::raiseError("Cannot open the puzzle file \"" + fileName + "\": it is a directory");
  }
  // Opened close-on-exec where the system allows, so that no program started meanwhile
  // inherits it.
  int error = 0;
  const std::unique_ptr<std::istream> in = kit::openToRead(path, error);
  if (!in)
    cannotOpen(fileName, error);
  readPuzzle(*in, grid, start, fileName);
}

void readPuzzle(std::istream& in, kit::Grid<char>& grid, coord& start, const std::string& name) {
  PuzzleSource source(in, name);
  // No header can begin with these bytes, so skipping them never changes how a file reads.
  source.skipByteOrderMark();

  const std::int32_t cols = source.readInteger("the column count");
  const std::int32_t rows = source.readInteger("the row count");
  const std::int64_t sizeLine = source.line();
  if (rows < 0 || cols < 0) {
    grid.resize(rows, cols);  // refuses the size with the grid's own message
  }
  const std::int64_t cells = static_cast<std::int64_t>(rows) * cols;
  if (cells > INT32_HIGHEST) {
    source.fail(sizeLine, "a grid of " + std::to_string(rows) + " rows and " +
                              std::to_string(cols) + " columns has too many cells (" +
                              std::to_string(cells) + ", at most " + std::to_string(INT32_HIGHEST) +
                              ")");
  }
  // Every cell takes at least one byte of the file, so a file too short to hold the grid is
  // broken whatever it holds. Such a grid is not allocated (a few bytes could otherwise claim
  // gigabytes); its row lines are still read, to report what exactly is wrong with them.
  const auto remaining = source.remainingBytes();
  const bool fileCanHoldGrid = !remaining || *remaining >= static_cast<std::uintmax_t>(cells);
  if (fileCanHoldGrid) {
    try {
      grid.resize(rows, cols);
    } catch (const kit::ErrorException&) {
      source.fail(sizeLine, "not enough memory for a grid of " + std::to_string(rows) +
                                " rows and " + std::to_string(cols) + " columns");
    }
  }
  source.skipRestOfLine();

  start.row = source.readInteger("the start row");
  start.col = source.readInteger("the start column");
  source.skipRestOfLine();

  if (cols == 0)
    return;  // rows without cells need no lines
  const std::int64_t firstRowLine = source.line();
  for (int r = 0; r < rows; ++r) {
    if (source.peek() == EOF) {
      source.fail("expected " + std::to_string(rows) + " row lines starting at line " +
                  std::to_string(firstRowLine) + ", found " + std::to_string(r));
    }
    const std::int64_t rowLine = source.line();
    int length = 0;
    int last = EOF;
    for (int c = source.peek(); length < cols && c != EOF && c != '\n'; c = source.peek()) {
      if (fileCanHoldGrid)
        grid[r][length] = static_cast<char>(c);
      last = c;
      ++length;
      source.advance();
    }
    // A carriage return just before a line feed is part of the line end, not a cell. Any other
    // carriage return, one just before the end of the file included, is a cell.
    if (last == '\r' && source.peek() == '\n')
      --length;
    if (length < cols) {
      source.fail(rowLine, "the row line has " + std::to_string(length) +
                               " characters, but the grid has " + std::to_string(cols) +
                               " columns");
    }
    source.skipRestOfLine();
  }
  if (!fileCanHoldGrid) {
    // Only reachable when the stream grew after its size was taken.
    source.fail("the file changed while it was being read");
  }
}
