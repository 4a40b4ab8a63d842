// quillo-check [--walk] [--json] [--without-memo[=LIMIT]] [--trace FILE] PUZZLE...: reads each
// puzzle file with the program's reader, runs the program's search on it with a display that
// only counts, and prints one row per file: its size, whether it can be solved, the cells
// entered and the dead ends, the search's calls, those the memo refused and the longest prefix
// of the text spelled, and how long its show lasts at a pause scale of 1. --walk adds the walk
// shown; --without-memo also counts the calls the search would make with no memo, up to LIMIT;
// --trace writes every call of the search to FILE, one JSON object a line. --json prints the
// same facts as one JSON object per line, valid UTF-8 whatever the bytes of the file names: a
// name that is not UTF-8 shows U+FFFD for each stray byte and comes with its exact bytes in
// "file_bytes".
//
// Exit status: 0 when every file can be solved; 1 when one cannot or does not read, or the trace
// cannot be written out; 2 for a usage error (the reason and the usage line on standard error).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/error.h"
#include "kit/file_access.h"
#include "kit/record/removed_on_signal.h"
#include "reader/puzzle_file.h"
#include "search/puzzle_check.h"

namespace {

const std::string PROGRAM = "quillo-check";
const std::string USAGE =
    "usage: quillo-check [--walk] [--json] [--without-memo[=LIMIT]] [--trace FILE] PUZZLE...";
const char* const HELP =
    "Checks Quillo puzzles with the program's own reader and search, without a window. One row\n"
    "per file: its size, whether it can be solved, the cells the search enters, the dead ends,\n"
    "the calls of the search (the first included), the memo hits (calls refused because the\n"
    "memo held their cell and position), the deepest prefix of the text an entry reached (183\n"
    "when solved) and how long the show lasts.\n"
    "  --walk                  add the walk shown under each solvable puzzle\n"
    "  --json                  one JSON object per file instead (fields file, cols, rows,\n"
    "                          solvable, entered, deadEnds, showMs, calls, memoHits, deepest)\n"
    "  --without-memo[=LIMIT]  also count the calls the search would make with no memo, up to\n"
    "                          LIMIT (default 100000000): callsWithoutMemo, and\n"
    "                          withoutMemoLimitReached, true when it stopped at LIMIT\n"
    "  --trace FILE            write every call of the search on the one PUZZLE to FILE, a JSON\n"
    "                          line each: {\"index\":I,\"row\":R,\"col\":C,\"event\":E}, E one of\n"
    "                          end, outside, letter, memo, enter, dead\n"
    "Exit status: 0 when every file can be solved, 1 when one cannot or does not read, 2 for a\n"
    "usage error.\n";
// How many calls --without-memo counts at most when no LIMIT is given.
constexpr long long DEFAULT_WITHOUT_MEMO_LIMIT = 100'000'000;

int usageError(const std::string& reason) {
  std::cerr << PROGRAM << ": " << reason << "\n" << USAGE << "\n";
  return 2;
}

// LIMIT of --without-memo=LIMIT: decimal digits only, from 1 to the largest count there is.
std::optional<long long> parseLimit(std::string_view text) {
  if (text.empty() || text.size() > 19)
    return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    const int digit = c - '0';
    if (value > (std::numeric_limits<long long>::max() - digit) / 10)
      return std::nullopt;
    value = value * 10 + digit;
  }
  if (value < 1)
    return std::nullopt;
  return value;
}

const char* eventName(CallEvent event) {
  switch (event) {
    case CallEvent::END:
      return "end";
    case CallEvent::OUTSIDE:
      return "outside";
    case CallEvent::LETTER:
      return "letter";
    case CallEvent::MEMO:
      return "memo";
    case CallEvent::ENTER:
      return "enter";
    case CallEvent::DEAD:
      return "dead";
  }
  return "";
}

// One line of the trace.
void writeCall(std::FILE* trace, const coord& cell, int index, CallEvent event) {
  std::fprintf(trace, "{\"index\":%d,\"row\":%d,\"col\":%d,\"event\":\"%s\"}\n", index,
               static_cast<int>(cell.row), static_cast<int>(cell.col), eventName(event));
}

struct Options {
  bool withWalk = false;
  bool json = false;
  std::optional<long long> withoutMemoLimit;  // set by --without-memo
};

struct FileResult {
  std::string file;
  bool read = false;
  std::string error;  // the reader's message when the file does not read
  int cols = 0;
  int rows = 0;
  PuzzleCheck check;
  CallsWithoutMemo withoutMemo;
};

FileResult checkFile(const std::string& file, const Options& options, std::FILE* trace) {
  FileResult result;
  result.file = file;
  kit::Grid<char> grid;
  coord start;
  try {
    readPuzzleFile(grid, start, file);
  } catch (const kit::ErrorException& error) {
    result.error = error.message();
    return result;
  }
  result.read = true;
  result.cols = grid.colCount();
  result.rows = grid.rowCount();
  if (trace != nullptr) {
    result.check = checkPuzzle(grid, start, [trace](const coord& cell, int index, CallEvent event) {
      writeCall(trace, cell, index, event);
    });
  } else {
    result.check = checkPuzzle(grid, start);
  }
  if (options.withoutMemoLimit)
    result.withoutMemo =
        countCallsWithoutMemo(grid, NUMERAL_SEQUENCE, start, *options.withoutMemoLimit);
  return result;
}

// Milliseconds as seconds with the two decimals that every pause length needs.
std::string seconds(long milliseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld.%02ld s", milliseconds / 1000, milliseconds % 1000 / 10);
  return text;
}

std::string walkText(const std::vector<coord>& walk) {
  std::string text;
  for (const coord& cell : walk) {
    if (!text.empty())
      text += ' ';
    text += std::to_string(cell.row) + "," + std::to_string(cell.col);
  }
  return text;
}

std::string padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The calls without the memo: the count, or "> LIMIT" when the search would make more.
std::string withoutMemoText(const CallsWithoutMemo& count) {
  return (count.limitReached ? "> " : "") + std::to_string(count.calls);
}

void printTable(const std::vector<FileResult>& results, const Options& options) {
  std::size_t fileWidth = 4;
  for (const FileResult& result : results)
    fileWidth = std::max(fileWidth, result.file.size());
  std::string header =
      padded("file", fileWidth) + "  " + padded("size", 11) + "  " + padded("solvable", 8) + "  " +
      padded("entered", 9) + "  " + padded("dead ends", 9) + "  " + padded("calls", 9) + "  " +
      padded("memo hits", 9) + "  " + padded("deepest", 7) + "  " + padded("show", 9);
  if (options.withoutMemoLimit)
    header += "  without memo";
  while (header.back() == ' ')
    header.pop_back();
  std::cout << header << "\n";
  for (const FileResult& result : results) {
    std::string row = padded(result.file, fileWidth) + "  ";
    if (!result.read) {
      row += "does not read: " + result.error;
    } else {
      const PuzzleCheck& check = result.check;
      row += padded(std::to_string(result.cols) + " x " + std::to_string(result.rows), 11) + "  " +
             padded(check.solvable ? "yes" : "no", 8) + "  " +
             padded(std::to_string(check.cellsEntered), 9) + "  " +
             padded(std::to_string(check.deadEnds), 9) + "  " +
             padded(std::to_string(check.calls), 9) + "  " +
             padded(std::to_string(check.memoHits), 9) + "  " +
             padded(std::to_string(check.deepest), 7) + "  " +
             padded(seconds(check.showMilliseconds), 9);
      if (options.withoutMemoLimit)
        row += "  " + withoutMemoText(result.withoutMemo);
      while (row.back() == ' ')
        row.pop_back();
    }
    std::cout << row << "\n";
    if (options.withWalk && result.read && result.check.solvable)
      std::cout << "  walk: " << walkText(result.check.walk) << "\n";
  }
}

// The length of the well-formed UTF-8 sequence that starts at text[at], or 0 when none starts
// there: a stray continuation byte, a sequence cut short, an overlong form, a surrogate
// (U+D800 to U+DFFF) or a code point above U+10FFFF.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
  auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(at);
  if (lead < 0x80)
    return 1;
  // The second byte's range is narrower after the leads that would otherwise allow an
  // overlong form, a surrogate or a code point past U+10FFFF.
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : low;
    high = lead == 0xED ? 0x9F : high;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : low;
    high = lead == 0xF4 ? 0x8F : high;
  } else {
    return 0;
  }
  if (text.size() - at < length || byte(at + 1) < low || byte(at + 1) > high)
    return 0;
  for (std::size_t i = 2; i < length; i++) {
    if ((byte(at + i) & 0xC0) != 0x80)
      return 0;
  }
  return length;
}

bool isUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8SequenceLength(text, at);
    if (length == 0)
      return false;
    at += length;
  }
  return true;
}

const char* const HEX = "0123456789abcdef";

// "\u00xx" for a code point below U+0100.
std::string jsonEscape(unsigned codePoint) {
  return std::string("\\u00") + HEX[codePoint >> 4] + HEX[codePoint & 0xF];
}

// text as a JSON string, itself valid UTF-8 whatever the bytes of text: quotes, backslashes and
// the control characters (U+0000 to U+001F and U+007F to U+009F) escaped, every byte that is
// not part of a well-formed UTF-8 sequence replaced by U+FFFD, all else as it is.
std::string jsonString(std::string_view text) {
  static const std::string REPLACEMENT = "\xEF\xBF\xBD";
  std::string json = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8SequenceLength(text, at);
    const auto byte = static_cast<unsigned char>(text[at]);
    if (length == 0) {
      json += REPLACEMENT;
      at++;
      continue;
    }
    if (length == 1) {
      switch (byte) {
        case '"':
          json += "\\\"";
          break;
        case '\\':
          json += "\\\\";
          break;
        case '\b':
          json += "\\b";
          break;
        case '\f':
          json += "\\f";
          break;
        case '\n':
          json += "\\n";
          break;
        case '\r':
          json += "\\r";
          break;
        case '\t':
          json += "\\t";
          break;
        default:
          json += byte < 0x20 || byte == 0x7F ? jsonEscape(byte) : std::string(1, text[at]);
      }
    } else if (byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
      json += jsonEscape(static_cast<unsigned char>(text[at + 1]));  // U+0080 to U+009F
    } else {
      json.append(text.substr(at, length));
    }
    at += length;
  }
  return json + "\"";
}

// Every byte as two lowercase hexadecimal digits.
std::string hexBytes(std::string_view text) {
  std::string hex;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    hex += HEX[byte >> 4];
    hex += HEX[byte & 0xF];
  }
  return hex;
}

void printJson(const std::vector<FileResult>& results, const Options& options) {
  for (const FileResult& result : results) {
    std::string line = "{\"file\":" + jsonString(result.file);
    // A name that is not UTF-8 cannot be told apart from others by its text alone once its
    // stray bytes are replaced: its exact bytes come with it.
    if (!isUtf8(result.file))
      line += ",\"file_bytes\":\"" + hexBytes(result.file) + "\"";
    if (!result.read) {
      line += ",\"error\":" + jsonString(result.error);
    } else {
      const PuzzleCheck& check = result.check;
      line += ",\"cols\":" + std::to_string(result.cols) +
              ",\"rows\":" + std::to_string(result.rows) +
              ",\"solvable\":" + (check.solvable ? "true" : "false") +
              ",\"entered\":" + std::to_string(check.cellsEntered) +
              ",\"deadEnds\":" + std::to_string(check.deadEnds) +
              ",\"showMs\":" + std::to_string(check.showMilliseconds) +
              ",\"calls\":" + std::to_string(check.calls) +
              ",\"memoHits\":" + std::to_string(check.memoHits) +
              ",\"deepest\":" + std::to_string(check.deepest);
      if (options.withoutMemoLimit) {
        line +=
            ",\"callsWithoutMemo\":" + std::to_string(result.withoutMemo.calls) +
            ",\"withoutMemoLimitReached\":" + (result.withoutMemo.limitReached ? "true" : "false");
      }
      if (options.withWalk) {
        line += ",\"walk\":[";
        for (std::size_t i = 0; i < check.walk.size(); i++) {
          line += (i == 0 ? "[" : ",[") + std::to_string(check.walk[i].row) + "," +
                  std::to_string(check.walk[i].col) + "]";
        }
        line += "]";
      }
    }
    std::cout << line << "}\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::optional<std::string> traceTarget;
  bool optionsEnded = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
      if (arg == "--help" || arg == "-h") {
        std::cout << USAGE << "\n" << HELP;
        return 0;
      }
      if (arg == "--walk") {
        options.withWalk = true;
      } else if (arg == "--json") {
        options.json = true;
      } else if (arg == "--without-memo") {
        options.withoutMemoLimit = DEFAULT_WITHOUT_MEMO_LIMIT;
      } else if (arg.starts_with("--without-memo=")) {
        const std::string_view limit = arg.substr(arg.find('=') + 1);
        options.withoutMemoLimit = parseLimit(limit);
        if (!options.withoutMemoLimit) {
          return usageError("--without-memo takes a LIMIT from 1 to " +
                            std::to_string(std::numeric_limits<long long>::max()) +
                            " calls, not \"" + std::string(limit) + "\"");
        }
      } else if (arg == "--trace" || arg.starts_with("--trace=")) {
        if (arg == "--trace") {
          if (i + 1 == argc)
            return usageError("--trace needs a FILE to write the trace to");
          traceTarget = argv[++i];
        } else {
          traceTarget = std::string(arg.substr(arg.find('=') + 1));
        }
        if (traceTarget->empty())
          return usageError("--trace needs a FILE to write the trace to");
      } else if (arg == "--") {
        optionsEnded = true;
      } else {
        return usageError("unknown option \"" + std::string(arg) + "\"");
      }
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.empty())
    return usageError("no puzzle file given");
  // A trace holds the calls of one search: of which puzzle would be lost with more.
  if (traceTarget && files.size() > 1)
    return usageError("--trace takes one PUZZLE, not " + std::to_string(files.size()));
  // The trace is written beside its file and takes its place only once it is whole, so that a
  // trace that fails, or a run that ends early, leaves nothing half-written.
  // A signal that ends the run (Ctrl+C on a long trace) removes the temporary file too.
  std::optional<kit::TemporaryRemovedOnSignal> removedOnSignal;
  std::optional<kit::FileReplacement> trace;
  if (traceTarget) {
    try {
      trace.emplace(*traceTarget, "cannot write the trace to \"" + *traceTarget + "\": ",
                    [&removedOnSignal](const std::filesystem::path& temporary) {
                      if (temporary.empty())
                        removedOnSignal.reset();
                      else
                        removedOnSignal.emplace(temporary);
                    });
    } catch (const kit::ErrorException& error) {
      return usageError(error.message());
    }
  }

  std::vector<FileResult> results;
  bool allSolvable = true;
  for (const std::string& file : files) {
    results.push_back(checkFile(file, options, trace ? trace->file() : nullptr));
    allSolvable = allSolvable && results.back().read && results.back().check.solvable;
  }
  bool traced = true;
  if (trace) {
    // A puzzle that does not read has no search to trace: no file is made for it.
    try {
      if (results.back().read)
        trace->commit();
      else
        trace->discard();
    } catch (const kit::ErrorException& error) {
      std::cerr << PROGRAM << ": " << error.message() << "\n";
      traced = false;
    }
    removedOnSignal.reset();
  }
  if (options.json)
    printJson(results, options);
  else
    printTable(results, options);
  std::cout << std::flush;
  if (!std::cout) {
    std::cerr << PROGRAM << ": could not write the results\n";
    return 1;
  }
  return allSolvable && traced ? 0 : 1;
}
