// quillo-check [--walk] [--json] PUZZLE...: reads each puzzle file with the program's reader,
// runs the program's search on it with a display that only counts, and prints one row per
// file: its size, whether it can be solved, the cells entered and the dead ends, and how long
// its show lasts at a pause scale of 1. --walk adds the walk shown; --json prints the same facts
// as one JSON object per line.
//
// Exit status: 0 when every file can be solved; 1 when one cannot or does not read; 2 for a
// usage error (the reason and the usage line on standard error).
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "kit/error.h"
#include "reader/puzzle_file.h"
#include "search/puzzle_check.h"

namespace {

const std::string PROGRAM = "quillo-check";
const std::string USAGE = "usage: quillo-check [--walk] [--json] PUZZLE...";

int usageError(const std::string& reason) {
  std::cerr << PROGRAM << ": " << reason << "\n" << USAGE << "\n";
  return 2;
}

struct FileResult {
  std::string file;
  bool read = false;
  std::string error;  // the reader's message when the file does not read
  int cols = 0;
  int rows = 0;
  PuzzleCheck check;
};

FileResult checkFile(const std::string& file) {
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
  result.check = checkPuzzle(grid, start);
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

void printTable(const std::vector<FileResult>& results, bool withWalk) {
  std::size_t fileWidth = 4;
  for (const FileResult& result : results)
    fileWidth = std::max(fileWidth, result.file.size());
  std::string header = padded("file", fileWidth) + "  " + padded("size", 11) + "  " +
                       padded("solvable", 8) + "  " + padded("entered", 9) + "  " +
                       padded("dead ends", 9) + "  show";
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
             padded(std::to_string(check.deadEnds), 9) + "  " + seconds(check.showMilliseconds);
    }
    std::cout << row << "\n";
    if (withWalk && result.read && result.check.solvable)
      std::cout << "  walk: " << walkText(result.check.walk) << "\n";
  }
}

// text as a JSON string: quotes, backslashes and control characters escaped, other bytes as
// they are.
std::string jsonString(const std::string& text) {
  static const char* const HEX = "0123456789abcdef";
  std::string json = "\"";
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      json += '\\';
      json += ch;
    } else if (byte < 0x20) {
      json += "\\u00";
      json += HEX[byte >> 4];
      json += HEX[byte & 0xF];
    } else {
      json += ch;
    }
  }
  return json + "\"";
}

void printJson(const std::vector<FileResult>& results, bool withWalk) {
  for (const FileResult& result : results) {
    std::string line = "{\"file\":" + jsonString(result.file);
    if (!result.read) {
      line += ",\"error\":" + jsonString(result.error);
    } else {
      const PuzzleCheck& check = result.check;
      line += ",\"cols\":" + std::to_string(result.cols) +
              ",\"rows\":" + std::to_string(result.rows) +
              ",\"solvable\":" + (check.solvable ? "true" : "false") +
              ",\"entered\":" + std::to_string(check.cellsEntered) +
              ",\"deadEnds\":" + std::to_string(check.deadEnds) +
              ",\"showMs\":" + std::to_string(check.showMilliseconds);
      if (withWalk) {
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
  bool withWalk = false;
  bool json = false;
  bool optionsEnded = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
      if (arg == "--help" || arg == "-h") {
        std::cout << USAGE << "\n";
        return 0;
      }
      if (arg == "--walk") {
        withWalk = true;
      } else if (arg == "--json") {
        json = true;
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

  std::vector<FileResult> results;
  bool allSolvable = true;
  for (const std::string& file : files) {
    results.push_back(checkFile(file));
    allSolvable = allSolvable && results.back().read && results.back().check.solvable;
  }
  if (json)
    printJson(results, withWalk);
  else
    printTable(results, withWalk);
  std::cout << std::flush;
  if (!std::cout) {
    std::cerr << PROGRAM << ": could not write the results\n";
    return 1;
  }
  return allSolvable ? 0 : 1;
}
