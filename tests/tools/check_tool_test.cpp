// quillo-check run as a program: its counts and show lengths against what a whole run of the
// program records on the headless platform, the table over the bundled puzzles and the reader's
// fixtures, the walk, the JSON lines and the exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "driver/driver.h"
#include "kit/entry.h"
#include "kit/headless/headless_platform.h"
#include "reader/puzzle_file.h"
#include "search/path_search.h"
#include "support/files.h"
#include "support/headless_run.h"
#include "support/scoped_env.h"
#include "support/search_reference.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

const std::string USAGE =
    "usage: quillo-check [--walk] [--json] [--without-memo[=LIMIT]] [--trace FILE] PUZZLE...\n";
const std::string PUZZLES = QUILLO_SOURCE_DIR "/puzzles/";
const std::string FIXTURES = QUILLO_SOURCE_DIR "/tests/reader/fixtures/";

ToolRun check(const std::string& args) {
  return runTool(QUILLO_CHECK, args);
}

// The number after "name": in one JSON line, or nullopt when the field is missing.
std::optional<long> jsonNumber(const std::string& line, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const auto at = line.find(key);
  if (at == std::string::npos)
    return std::nullopt;
  return std::stol(line.substr(at + key.size()));
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

struct WholeRun {
  std::string out;
  std::vector<double> pauses;
};

// The program's whole run on the headless platform, clicked at once, on puzzleFile given as
// its argument; every pause it asked for is in the log.
WholeRun runProgramOn(const std::string& puzzleFile) {
  ScopedEnv fullPace("QUILLO_PAUSE_SCALE", std::nullopt);
  const HeadlessRun headless = runHeadless({puzzleFile}, CLICK);
  WholeRun run{headless.out, headless.log->pauses};
  kit::installPlatform(nullptr);
  return run;
}

TEST(CheckTool, CountsAndShowLengthAreThoseOfAWholeRun) {
  const struct {
    std::string file;
    bool solvable;
  } cases[] = {{PUZZLES + "small.txt", true}, {PUZZLES + "no-solution.txt", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ToolRun tool = check("--json '" + c.file + "'");
    EXPECT_EQ(tool.status, c.solvable ? 0 : 1);
    const std::string& json = tool.out;
    EXPECT_NE(json.find(c.solvable ? "\"solvable\":true" : "\"solvable\":false"), std::string::npos)
        << json;
    const long entered = jsonNumber(json, "entered").value_or(-1);
    const long deadEnds = jsonNumber(json, "deadEnds").value_or(-1);
    const long showMs = jsonNumber(json, "showMs").value_or(-1);

    const WholeRun run = runProgramOn(c.file);
    EXPECT_EQ(run.out.find("A solution was found") != std::string::npos, c.solvable) << run.out;
    // Every feedback call pauses 20 ms: one per entry, two per dead end (mark, then unmark).
    const auto searchPauses = std::count(run.pauses.begin(), run.pauses.end(), 20.0);
    EXPECT_GT(searchPauses, 0);
    EXPECT_EQ(searchPauses, entered + 2 * deadEnds);
    // The entries that are not dead ends are the walk played back, echoed on the last line.
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_FALSE(lines.empty());
    const long walkLength = c.solvable ? static_cast<long>(lines.back().size()) : 0;
    EXPECT_EQ(entered - deadEnds, walkLength);
    EXPECT_EQ(showMs, std::accumulate(run.pauses.begin(), run.pauses.end(), 0.0));
  }
}

// The bundled puzzles and every reader fixture, one row each in the order given; a file that
// does not read carries the reader's own message.
TEST(CheckTool, PrintsOneRowPerFileWithTheReadersMessageForABrokenOne) {
  std::vector<std::string> files;
  for (const std::string& folder : {PUZZLES, FIXTURES}) {
    std::vector<std::string> inFolder;
    for (const auto& entry : fs::directory_iterator(folder))
      inFolder.push_back(entry.path().string());
    std::sort(inFolder.begin(), inFolder.end());
    files.insert(files.end(), inFolder.begin(), inFolder.end());
  }
  std::string args;
  for (const std::string& file : files)
    args += " '" + file + "'";
  const ToolRun table = check(args);
  const ToolRun json = check("--json" + args);
  EXPECT_EQ(table.status, 1);
  EXPECT_EQ(table.err, "");
  const std::vector<std::string> rows = linesOf(table.out);
  const std::vector<std::string> objects = linesOf(json.out);
  ASSERT_EQ(rows.size(), files.size() + 1);
  ASSERT_EQ(objects.size(), files.size());
  EXPECT_EQ(rows[0].substr(0, 4), "file");

  int broken = 0;
  for (std::size_t i = 0; i < files.size(); i++) {
    SCOPED_TRACE(files[i]);
    const std::string& row = rows[i + 1];
    EXPECT_EQ(row.rfind(files[i] + " ", 0), 0u) << row;
    kit::Grid<char> grid;
    coord start;
    std::optional<std::string> message;
    try {
      readPuzzleFile(grid, start, files[i]);
    } catch (const kit::ErrorException& error) {
      message = error.message();
    }
    if (message) {
      broken++;
      EXPECT_EQ(row.substr(row.size() - message->size() - 15), "does not read: " + *message);
      EXPECT_NE(objects[i].find(",\"error\":"), std::string::npos) << objects[i];
    } else {
      // The row shows the same facts as the JSON line.
      std::istringstream fields(row.substr(files[i].size()));
      std::string size, by, size2, solvable;
      long entered = -1, deadEnds = -1;
      fields >> size >> by >> size2 >> solvable >> entered >> deadEnds;
      EXPECT_EQ(size + " " + by + " " + size2,
                std::to_string(grid.colCount()) + " x " + std::to_string(grid.rowCount()));
      EXPECT_EQ(entered, jsonNumber(objects[i], "entered"));
      EXPECT_EQ(deadEnds, jsonNumber(objects[i], "deadEnds"));
    }
  }
  EXPECT_GE(broken, 5);

  // One row pinned in full, for the layout and the show length's form.
  const ToolRun small = check("'" + PUZZLES + "small.txt'");
  const std::string name = PUZZLES + "small.txt";
  EXPECT_EQ(small.out, "file" + std::string(name.size() - 4, ' ') +
                           "  size         solvable  entered    dead ends  calls      memo hits"
                           "  deepest  show\n" +
                           name +
                           "  5 x 12       yes       238        55         684        5         "
                           " 183      26.26 s\n");
}

TEST(CheckTool, WalkListsTheWalkThatIsShownInWalkingOrder) {
  const std::string file = PUZZLES + "small.txt";
  kit::Grid<char> grid;
  coord start;
  readPuzzleFile(grid, start, file);
  const std::vector<coord> walk = firstWalk(grid, NUMERAL_SEQUENCE, start);
  ASSERT_EQ(walk.size(), NUMERAL_SEQUENCE.size());
  std::string pairs, jsonPairs;
  for (const coord& cell : walk) {
    pairs += (pairs.empty() ? "" : " ") + std::to_string(cell.row) + "," + std::to_string(cell.col);
    jsonPairs += std::string(jsonPairs.empty() ? "[" : ",[") + std::to_string(cell.row) + "," +
                 std::to_string(cell.col) + "]";
  }

  const std::vector<std::string> rows = linesOf(check("--walk '" + file + "'").out);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2], "  walk: " + pairs);
  const std::string json = check("--json --walk '" + file + "'").out;
  EXPECT_NE(json.find(",\"walk\":[" + jsonPairs + "]}"), std::string::npos) << json;
  // An unsolvable puzzle has no walk to list.
  EXPECT_EQ(linesOf(check("--walk '" + PUZZLES + "no-solution.txt'").out).size(), 2u);
  EXPECT_NE(check("--json --walk '" + PUZZLES + "no-solution.txt'").out.find(",\"walk\":[]}"),
            std::string::npos);
}

TEST(CheckTool, JsonLinesCarryTheFactsAndEscapeTheText) {
  const ScratchFolder scratch("quillo-check-json-", ScratchFolder::APART);
  const fs::path folder = scratch.path();
#ifdef _WIN32
  // Windows allows no quote in a name, but its own paths bring backslashes.
  const fs::path odd = folder / "odd name.txt";
#else
  // A name with a quote and a backslash, whose file does not read.
  const fs::path odd = folder / "odd\"name\\.txt";
#endif
  std::ofstream(odd, std::ios::binary) << "4 x\n";
  const std::string small = PUZZLES + "small.txt", none = PUZZLES + "no-solution.txt";
  const ToolRun run = check("--json '" + small + "' '" + none + "' '" + odd.string() + "'");

  EXPECT_EQ(run.status, 1);
  std::string escapedOdd;
  for (const char c : odd.string()) {
    if (c == '"' || c == '\\')
      escapedOdd += '\\';
    escapedOdd += c;
  }
#ifndef _WIN32
  EXPECT_EQ(escapedOdd, folder.string() + "/odd\\\"name\\\\.txt");
#endif
  EXPECT_EQ(run.out, "{\"file\":\"" + small +
                         "\",\"cols\":5,\"rows\":12,\"solvable\":true,\"entered\":238,"
                         "\"deadEnds\":55,\"showMs\":26260,\"calls\":684,\"memoHits\":5,"
                         "\"deepest\":183}\n"
                         "{\"file\":\"" +
                         none +
                         "\",\"cols\":8,\"rows\":6,\"solvable\":false,\"entered\":116,"
                         "\"deadEnds\":116,\"showMs\":6960,\"calls\":465,\"memoHits\":26,"
                         "\"deepest\":71}\n"
                         "{\"file\":\"" +
                         escapedOdd + "\",\"error\":\"" + escapedOdd +
                         ", line 1: expected the row count, found \\\"x\\\"\"}\n");
}

// One JSON object as Python's json module reads it: its keys in order, and each value, a
// string as its text in UTF-8, anything else as compact JSON.
struct ParsedObject {
  std::vector<std::string> keys;
  std::map<std::string, std::string> values;
};

std::string hexOf(const std::string& bytes) {
  static const char* const HEX = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += HEX[static_cast<unsigned char>(c) >> 4];
    hex += HEX[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}

std::string bytesOf(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

#ifdef _WIN32
const char* const NULL_DEVICE = "NUL";
#else
const char* const NULL_DEVICE = "/dev/null";
#endif

bool havePython() {
  return runCommand(std::string("python3 -c pass >") + NULL_DEVICE + " 2>&1") == 0;
}

// JSON lines parsed by tests/tools/json_fields.py, which refuses anything that is not UTF-8
// and strict JSON. Fails the test with the script's reason when it refuses them.
std::vector<ParsedObject> parseJsonLines(const std::string& json) {
  const ScratchFolder dir("quillo-check-parse-", ScratchFolder::APART);
  const fs::path in = dir.path() / "in.json", out = dir.path() / "out.txt",
                 err = dir.path() / "err.txt";
  std::ofstream(in, std::ios::binary) << json;
  const int status = runCommand("python3 '" QUILLO_SOURCE_DIR "/tests/tools/json_fields.py' <'" +
                                in.string() + "' >'" + out.string() + "' 2>'" + err.string() + "'");
  const std::string fields = readText(out), reason = readText(err);
  EXPECT_EQ(status, 0) << "Python's json module refuses the output: " << reason;
  std::vector<ParsedObject> objects;
  for (const std::string& line : linesOf(fields)) {
    ParsedObject object;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      const std::size_t equals = word.find('=');
      const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
      object.keys.push_back(key);
      object.values[key] =
          !value.empty() && value.front() == 's' ? bytesOf(value.substr(1)) : value;
    }
    objects.push_back(object);
  }
  return objects;
}

// Any file name gives JSON that a strict parser reads, and the name read back is the name
// given, except that each byte that is not part of well-formed UTF-8 reads as U+FFFD; such a
// name alone comes with its exact bytes in file_bytes.
TEST(CheckTool, JsonReadsBackEveryFileNameAndCarriesTheBytesOfOneThatIsNotUtf8) {
  if (!havePython())
    GTEST_SKIP() << "python3 is not installed: there is no strict JSON parser to read the output";
  const std::string R = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
  const struct {
    const char* what;
    std::string name;
    std::string readBack;  // the name as the parser gives it back, in UTF-8
    std::string written;   // the name as it stands in the JSON text
    bool notUtf8;
    bool portable;  // a name that Windows allows, and its command line carries unchanged
  } cases[] = {
      {"plain", "plain.txt", "plain.txt", "plain.txt", false, true},
      {"a blank", "two words.txt", "two words.txt", "two words.txt", false, true},
      {"quotes", "say \"hi\".txt", "say \"hi\".txt", "say \\\"hi\\\".txt", false, false},
      {"a backslash", "back\\slash.txt", "back\\slash.txt", "back\\\\slash.txt", false, false},
      {"a newline", "new\nline.txt", "new\nline.txt", "new\\nline.txt", false, false},
      {"control bytes", "bell\a tab\t esc\x1b del\x7f.txt", "bell\a tab\t esc\x1b del\x7f.txt",
       "bell\\u0007 tab\\t esc\\u001b del\\u007f.txt", false, false},
      {"a Latin-1 byte", "caf\xE9.txt", "caf" + R + ".txt", "caf" + R + ".txt", true, false},
      {"another Latin-1 byte", "caf\xE8.txt", "caf" + R + ".txt", "caf" + R + ".txt", true, false},
      {"Cyrillic in UTF-8", "задача.txt", "задача.txt", "задача.txt", false, false},
      {"a four-byte sequence", "\xF0\x9F\xA7\xA9.txt", "\xF0\x9F\xA7\xA9.txt",
       "\xF0\x9F\xA7\xA9.txt", false, false},
      // The C1 controls, U+0080 to U+009F, are escaped as the C0 ones are; U+00A0 is not one.
      {"a C1 control in UTF-8", "next\xC2\x85line.txt", "next\xC2\x85line.txt",
       "next\\u0085line.txt", false, false},
      {"the first C1 control", "\xC2\x80.txt", "\xC2\x80.txt", "\\u0080.txt", false, false},
      {"the last C1 control", "\xC2\x9F.txt", "\xC2\x9F.txt", "\\u009f.txt", false, false},
      {"the character after them", "\xC2\xA0.txt", "\xC2\xA0.txt", "\xC2\xA0.txt", false, false},
      // As a Latin-1 byte a C1 control is no UTF-8 at all: it reads as U+FFFD.
      {"a C1 control as a Latin-1 byte", "next\x85line.txt", "next" + R + "line.txt",
       "next" + R + "line.txt", true, false},
      {"overlong forms", "\xC0\xAF \xE0\x80\xAF.txt", R + R + " " + R + R + R + ".txt",
       R + R + " " + R + R + R + ".txt", true, false},
      {"a surrogate", "\xED\xA0\x80.txt", R + R + R + ".txt", R + R + R + ".txt", true, false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80 \xF5\x80.txt", R + R + R + R + " " + R + R + ".txt",
       R + R + R + R + " " + R + R + ".txt", true, false},
      {"stray continuation bytes", "\x80\xBF.txt", R + R + ".txt", R + R + ".txt", true, false},
      {"a sequence cut short", "cut\xE2\x82.txt", "cut" + R + R + ".txt", "cut" + R + R + ".txt",
       true, false},
      {"a sequence cut short by the end", "cut.\xE2\x82", "cut." + R + R, "cut." + R + R, true,
       false},
  };
  const ScratchFolder scratch("quillo-check-names-", ScratchFolder::APART);
  const fs::path folder = scratch.path();
  const std::string solvable = readText(PUZZLES + "small.txt");
  std::string args;
  std::vector<std::size_t> used;
  for (std::size_t i = 0; i < std::size(cases); i++) {
#ifdef _WIN32
    if (!cases[i].portable)
      continue;
#endif
    std::ofstream(fs::path(folder.string() + "/" + cases[i].name), std::ios::binary) << solvable;
    args += " '" + folder.string() + "/" + cases[i].name + "'";
    used.push_back(i);
  }
  // A file that does not read: the reader's message holds the name too.
  const std::string broken = "broken caf\xE9.txt";
#ifdef _WIN32
  const std::size_t brokenFiles = 0;
#else
  const std::size_t brokenFiles = 1;
  std::ofstream(fs::path(folder.string() + "/" + broken), std::ios::binary) << "4 x\n";
  args += " '" + folder.string() + "/" + broken + "'";
#endif
  const ToolRun run = check("--json" + args);
  EXPECT_EQ(run.status, brokenFiles == 0 ? 0 : 1);
  EXPECT_EQ(run.err, "");
  const std::vector<ParsedObject> objects = parseJsonLines(run.out);
  ASSERT_EQ(objects.size(), used.size() + brokenFiles) << run.out;
  const std::vector<std::string> lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), objects.size());
  std::string jsonFolder;
  for (const char c : folder.string()) {
    if (c == '"' || c == '\\')
      jsonFolder += '\\';
    jsonFolder += c;
  }

  const std::vector<std::string> facts = {"cols",   "rows",  "solvable", "entered", "deadEnds",
                                          "showMs", "calls", "memoHits", "deepest"};
  std::set<std::pair<std::string, std::string>> seen;
  for (std::size_t n = 0; n < used.size(); n++) {
    const auto& c = cases[used[n]];
    SCOPED_TRACE(c.what);
    const ParsedObject& object = objects[n];
    std::vector<std::string> keys = {"file"};
    if (c.notUtf8)
      keys.push_back("file_bytes");
    keys.insert(keys.end(), facts.begin(), facts.end());
    EXPECT_EQ(object.keys, keys);
    const std::string path = folder.string() + "/" + c.name;
    EXPECT_EQ(object.values.at("file"), folder.string() + "/" + c.readBack);
    // A strict parser reads a C1 control back the same whether it was escaped or not: the
    // text itself shows which.
    EXPECT_EQ(lines[n].rfind("{\"file\":\"" + jsonFolder + "/" + c.written + "\",", 0), 0u)
        << lines[n];
    if (c.notUtf8) {
      EXPECT_EQ(object.values.at("file_bytes"), hexOf(path));
      EXPECT_EQ(bytesOf(object.values.at("file_bytes")), path);
    }
    EXPECT_EQ(object.values.at("cols"), "5");
    EXPECT_EQ(object.values.at("rows"), "12");
    EXPECT_EQ(object.values.at("solvable"), "true");
    EXPECT_EQ(object.values.at("entered"), "238");
    EXPECT_EQ(object.values.at("deadEnds"), "55");
    EXPECT_EQ(object.values.at("showMs"), "26260");
    // Two names that read back alike are still told apart by their bytes.
    const auto bytes = object.values.find("file_bytes");
    EXPECT_TRUE(
        seen.emplace(object.values.at("file"), bytes == object.values.end() ? "" : bytes->second)
            .second);
  }
#ifndef _WIN32
  const ParsedObject& last = objects.back();
  const std::string brokenBack = folder.string() + "/broken caf" + R + ".txt";
  EXPECT_EQ(last.keys, (std::vector<std::string>{"file", "file_bytes", "error"}));
  EXPECT_EQ(last.values.at("file"), brokenBack);
  EXPECT_EQ(last.values.at("file_bytes"), hexOf(folder.string() + "/" + broken));
  EXPECT_EQ(last.values.at("error"), brokenBack + ", line 1: expected the row count, found \"x\"");
#endif
}

// A search written apart from the program's, for the checker's counts and trace: depth first,
// north, east, south, west, with a memo of the failed (cell, position) pairs or with none,
// stopping after limit calls.
class ApartSearch {
 public:
  struct Result {
    long long calls = 0;
    long memoHits = 0;
    int deepest = 0;
    bool solved = false;
    bool stopped = false;            // the limit was reached with the search not over
    std::vector<std::string> trace;  // every call as the trace writes it
  };

  static Result run(const std::string& file, bool withMemo, long long limit) {
    kit::Grid<char> grid;
    coord start;
    readPuzzleFile(grid, start, file);
    ApartSearch search(grid, withMemo, limit);
    search.call(0, start.row, start.col);
    return search.result_;
  }

 private:
  ApartSearch(const kit::Grid<char>& grid, bool withMemo, long long limit)
      : grid_(grid), withMemo_(withMemo), limit_(limit) {}

  void note(int index, int row, int col, const char* event) {
    if (withMemo_) {
      result_.trace.push_back("{\"index\":" + std::to_string(index) +
                              ",\"row\":" + std::to_string(row) +
                              ",\"col\":" + std::to_string(col) + ",\"event\":\"" + event + "\"}");
    }
  }

  // True once the search is over.
  bool call(int index, int row, int col) {
    if (result_.calls == limit_) {
      result_.stopped = true;
      return true;
    }
    result_.calls++;
    const std::string& text = NUMERAL_SEQUENCE;
    if (index == static_cast<int>(text.size())) {
      note(index, row, col, "end");
      result_.solved = true;
      return true;
    }
    if (row < 0 || col < 0 || row >= grid_.rowCount() || col >= grid_.colCount()) {
      note(index, row, col, "outside");
      return false;
    }
    if (grid_.get(row, col) != text[static_cast<std::size_t>(index)]) {
      note(index, row, col, "letter");
      return false;
    }
    if (withMemo_ && failed_.count({row, col, index}) != 0) {
      result_.memoHits++;
      note(index, row, col, "memo");
      return false;
    }
    note(index, row, col, "enter");
    result_.deepest = std::max(result_.deepest, index + 1);
    const int rowSteps[] = {-1, 0, 1, 0}, colSteps[] = {0, 1, 0, -1};
    for (int k = 0; k < 4; k++) {
      if (call(index + 1, row + rowSteps[k], col + colSteps[k]))
        return true;
    }
    note(index, row, col, "dead");
    failed_.insert({row, col, index});
    return false;
  }

  const kit::Grid<char>& grid_;
  bool withMemo_;
  long long limit_;
  std::set<std::tuple<int, int, int>> failed_;
  Result result_;
};

struct TablePuzzle {
  const char* what;
  std::string file;
};

const TablePuzzle TABLE_PUZZLES[] = {
    {"bundled", QUILLO_SOURCE_DIR "/quillo-puzzle.txt"},
    {"unsolvable", PUZZLES + "no-solution.txt"},
    {"a long false trail", QUILLO_SOURCE_DIR "/tests/driver/fixtures/long-false-trail.txt"},
    {"wide", PUZZLES + "wide.txt"},
};

// The text after "name": in one JSON line, up to the next comma or brace.
std::string jsonValue(const std::string& line, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const auto at = line.find(key);
  if (at == std::string::npos)
    return "missing";
  const auto from = at + key.size();
  return line.substr(from, line.find_first_of(",}", from) - from);
}

TEST(CheckTool, CallsMemoHitsDeepestAndCallsWithoutMemoAreThoseOfASearchWrittenApart) {
  constexpr long long NO_LIMIT = 100'000'000;
  for (const TablePuzzle& puzzle : TABLE_PUZZLES) {
    SCOPED_TRACE(puzzle.what);
    const ApartSearch::Result withMemo = ApartSearch::run(puzzle.file, true, NO_LIMIT);
    const ApartSearch::Result withoutMemo = ApartSearch::run(puzzle.file, false, NO_LIMIT);
    ASSERT_FALSE(withMemo.stopped);
    ASSERT_FALSE(withoutMemo.stopped);
    EXPECT_EQ(withMemo.solved, withoutMemo.solved);
    // Without the memo, every pair it refused is explored again.
    EXPECT_GE(withoutMemo.calls, withMemo.calls);
    if (withMemo.solved) {
      EXPECT_EQ(withMemo.deepest, static_cast<int>(NUMERAL_SEQUENCE.size()));
    }

    // The default limit, one far above the count, the count itself, one below it and a small
    // one: the last two are reached, and then the count stops at the limit.
    const struct {
      std::string option;
      long long limit;
    } limits[] = {
        {"--without-memo", NO_LIMIT},
        {"--without-memo=" + std::to_string(NO_LIMIT * 50), NO_LIMIT * 50},
        {"--without-memo=" + std::to_string(withoutMemo.calls), withoutMemo.calls},
        {"--without-memo=" + std::to_string(withoutMemo.calls - 1), withoutMemo.calls - 1},
        {"--without-memo=100", 100},
    };
    for (const auto& limit : limits) {
      SCOPED_TRACE(limit.option);
      const bool reached = withoutMemo.calls > limit.limit;
      const long long counted = std::min(withoutMemo.calls, limit.limit);
      EXPECT_EQ(ApartSearch::run(puzzle.file, false, limit.limit).calls, counted);
      const ToolRun json = check("--json " + limit.option + " '" + puzzle.file + "'");
      EXPECT_EQ(json.status, withMemo.solved ? 0 : 1);
      const std::string& line = json.out;
      EXPECT_EQ(jsonValue(line, "calls"), std::to_string(withMemo.calls)) << line;
      EXPECT_EQ(jsonValue(line, "memoHits"), std::to_string(withMemo.memoHits)) << line;
      EXPECT_EQ(jsonValue(line, "deepest"), std::to_string(withMemo.deepest)) << line;
      EXPECT_EQ(jsonValue(line, "callsWithoutMemo"), std::to_string(counted)) << line;
      EXPECT_EQ(jsonValue(line, "withoutMemoLimitReached"), reached ? "true" : "false") << line;
      // The table's row ends with the same facts.
      const std::vector<std::string> rows =
          linesOf(check(limit.option + " '" + puzzle.file + "'").out);
      ASSERT_EQ(rows.size(), 2u);
      EXPECT_EQ(rows[0].substr(rows[0].size() - 12), "without memo");
      const std::string last = (reached ? "> " : "") + std::to_string(counted);
      EXPECT_EQ(rows[1].substr(rows[1].size() - last.size() - 2), "  " + last) << rows[1];
      std::istringstream fields(rows[1].substr(puzzle.file.size()));
      std::string cols, by, rowCount, solvable;
      long entered = 0, deadEnds = 0, calls = 0, memoHits = 0, deepest = 0;
      fields >> cols >> by >> rowCount >> solvable >> entered >> deadEnds >> calls >> memoHits >>
          deepest;
      EXPECT_EQ(calls, withMemo.calls);
      EXPECT_EQ(memoHits, withMemo.memoHits);
      EXPECT_EQ(deepest, withMemo.deepest);
    }
    // Without the option the JSON has neither field.
    const std::string plain = check("--json '" + puzzle.file + "'").out;
    EXPECT_EQ(plain.find("WithoutMemo"), std::string::npos) << plain;
  }
}

// The trace of a small puzzle, call by call: a blank start cell with an I east and south of
// it, on 3 columns by 2 rows. Every event but "end" happens, the memo refusing four calls.
TEST(CheckTool, TraceListsEveryCallOfASmallPuzzleInOrder) {
  const ScratchFolder scratch("quillo-check-trace-", ScratchFolder::APART);
  const fs::path puzzle = scratch.path() / "tiny.txt", trace = scratch.path() / "trace.jsonl";
  writeFile(puzzle, "3 2\n0 0\n IV\nI V\n");
  const ToolRun run = check("--json --trace '" + trace.string() + "' '" + puzzle.string() + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(jsonValue(run.out, "calls"), "29");
  EXPECT_EQ(jsonValue(run.out, "memoHits"), "4");
  EXPECT_EQ(jsonValue(run.out, "deepest"), "4");
  EXPECT_EQ(readFile(trace), R"({"index":0,"row":0,"col":0,"event":"enter"}
{"index":1,"row":-1,"col":0,"event":"outside"}
{"index":1,"row":0,"col":1,"event":"enter"}
{"index":2,"row":-1,"col":1,"event":"outside"}
{"index":2,"row":0,"col":2,"event":"letter"}
{"index":2,"row":1,"col":1,"event":"enter"}
{"index":3,"row":0,"col":1,"event":"enter"}
{"index":4,"row":-1,"col":1,"event":"outside"}
{"index":4,"row":0,"col":2,"event":"letter"}
{"index":4,"row":1,"col":1,"event":"letter"}
{"index":4,"row":0,"col":0,"event":"letter"}
{"index":3,"row":0,"col":1,"event":"dead"}
{"index":3,"row":1,"col":2,"event":"letter"}
{"index":3,"row":2,"col":1,"event":"outside"}
{"index":3,"row":1,"col":0,"event":"enter"}
{"index":4,"row":0,"col":0,"event":"letter"}
{"index":4,"row":1,"col":1,"event":"letter"}
{"index":4,"row":2,"col":0,"event":"outside"}
{"index":4,"row":1,"col":-1,"event":"outside"}
{"index":3,"row":1,"col":0,"event":"dead"}
{"index":2,"row":1,"col":1,"event":"dead"}
{"index":2,"row":0,"col":0,"event":"enter"}
{"index":3,"row":-1,"col":0,"event":"outside"}
{"index":3,"row":0,"col":1,"event":"memo"}
{"index":3,"row":1,"col":0,"event":"memo"}
{"index":3,"row":0,"col":-1,"event":"outside"}
{"index":2,"row":0,"col":0,"event":"dead"}
{"index":1,"row":0,"col":1,"event":"dead"}
{"index":1,"row":1,"col":0,"event":"enter"}
{"index":2,"row":0,"col":0,"event":"memo"}
{"index":2,"row":1,"col":1,"event":"memo"}
{"index":2,"row":2,"col":0,"event":"outside"}
{"index":2,"row":1,"col":-1,"event":"outside"}
{"index":1,"row":1,"col":0,"event":"dead"}
{"index":1,"row":0,"col":-1,"event":"outside"}
{"index":0,"row":0,"col":0,"event":"dead"}
)");
  // The trace took its place whole: no temporary file is left beside it.
  EXPECT_EQ(folderEntries(scratch.path()), (std::vector<std::string>{"tiny.txt", "trace.jsonl"}));
}

// The whole trace of each puzzle of the table is the calls of the search written apart, "end"
// last for one that is solved; a trace replaces the file that was there. A puzzle that does not
// read has no search: the file already there stays as it was, and nothing is left beside it.
TEST(CheckTool, TraceOfEachPuzzleIsThatOfASearchWrittenApart) {
  const ScratchFolder scratch("quillo-check-traces-", ScratchFolder::APART);
  const fs::path trace = scratch.path() / "trace.jsonl";
  writeFile(trace, "an older file, longer than nothing\n");
  for (const TablePuzzle& puzzle : TABLE_PUZZLES) {
    SCOPED_TRACE(puzzle.what);
    const ApartSearch::Result apart = ApartSearch::run(puzzle.file, true, 100'000'000);
    const ToolRun run = check("--trace '" + trace.string() + "' '" + puzzle.file + "'");
    EXPECT_EQ(run.status, apart.solved ? 0 : 1);
    const std::vector<std::string> lines = linesOf(readFile(trace));
    EXPECT_EQ(lines, apart.trace);
    if (apart.solved && !lines.empty()) {
      EXPECT_EQ(lines.back().substr(0, 12), "{\"index\":183");
    }
    EXPECT_EQ(folderEntries(scratch.path()), std::vector<std::string>{"trace.jsonl"});
  }
  const std::string before = readFile(trace);
  const ToolRun broken = check("--trace '" + trace.string() + "' '" + FIXTURES + "short_row.txt'");
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(readFile(trace), before);
  EXPECT_EQ(folderEntries(scratch.path()), std::vector<std::string>{"trace.jsonl"});
}

TEST(CheckTool, ExitStatusSaysWhetherEveryFileIsSolvable) {
  const std::string small = "'" + PUZZLES + "small.txt'", wide = "'" + PUZZLES + "wide.txt'";
  const std::string none = "'" + PUZZLES + "no-solution.txt'";
  const struct {
    std::string args;
    int status;
  } cases[] = {
      {small, 0},
      {small + " " + wide, 0},
      {"--json " + small + " " + wide, 0},
      {small + " " + none, 1},
      {none, 1},
      {small + " '" + FIXTURES + "short_row.txt'", 1},
      {small + " /nonexistent/puzzle.txt", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = check(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(run.out.empty());
  }
}

TEST(CheckTool, RejectsBadArgumentsWithTheUsageLine) {
  const ScratchFolder scratch("quillo-check-usage-", ScratchFolder::APART);
  const std::string folder = scratch.path().string();
  const std::string small = " '" + PUZZLES + "small.txt'";
  const std::string limitRange = "--without-memo takes a LIMIT from 1 to 9223372036854775807 calls";
  const struct {
    std::string args;
    std::string reason;
  } cases[] = {
      {"", "no puzzle file given"},
      {"--walk --json", "no puzzle file given"},
      {"--table" + small, "unknown option \"--table\""},
      {"--without-memo=0" + small, limitRange + ", not \"0\""},
      {"--without-memo=-5" + small, limitRange + ", not \"-5\""},
      {"--without-memo=x" + small, limitRange + ", not \"x\""},
      {"--without-memo=" + small, limitRange + ", not \"\""},
      {"--without-memo=12x" + small, limitRange + ", not \"12x\""},
      {"--without-memo=+5" + small, limitRange + ", not \"+5\""},
      // One past the largest count, and far past it.
      {"--without-memo=9223372036854775808" + small, limitRange + ", not \"9223372036854775808\""},
      {"--without-memo=99999999999999999999999" + small,
       limitRange + ", not \"99999999999999999999999\""},
      {"--trace '" + folder + "'" + small,
       "cannot write the trace to \"" + folder + "\": it is a directory"},
      {"--trace '" + folder + "/'" + small,
       "cannot write the trace to \"" + folder + "/\": it is a directory"},
      {"--trace" + small, "no puzzle file given"},
      {"--trace=" + small, "--trace needs a FILE to write the trace to"},
      {"--trace '" + folder + "/trace.jsonl'" + small + small, "--trace takes one PUZZLE, not 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = check(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quillo-check: " + c.reason + "\n" + USAGE);
    // Nothing was written: not the trace, not a temporary file beside it.
    EXPECT_EQ(folderEntries(scratch.path()), std::vector<std::string>{});
  }
  // A folder that does not exist: the system's reason follows.
  const std::string missing = folder + "/no such folder/trace.jsonl";
  const ToolRun run = check("--trace '" + missing + "'" + small);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  const std::string start = "quillo-check: cannot write the trace to \"" + missing + "\": ";
  EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
  EXPECT_GT(run.err.size(), start.size() + USAGE.size() + 1) << run.err;
  EXPECT_EQ(run.err.substr(run.err.size() - USAGE.size()), USAGE);
  EXPECT_EQ(folderEntries(scratch.path()), std::vector<std::string>{});
  const ToolRun help = check("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind(USAGE, 0), 0u) << help.out;
  for (const char* word :
       {"--walk ", "--json ", "--without-memo[=LIMIT] ", "--trace FILE ", "memoHits", "deepest",
        "callsWithoutMemo", "withoutMemoLimitReached", "outside, letter, memo, enter, dead"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
}

}  // namespace
