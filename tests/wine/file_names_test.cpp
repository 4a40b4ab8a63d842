// The Windows programs under Wine with puzzle and recording names of every kind: plain ASCII,
// Cyrillic, CJK, a character beyond UTF-16's first plane, and blanks. Each is given on the
// command line as a Windows user types it (Wine hands the programs the names in UTF-16, as
// Windows does), read as the puzzle, written as the recording and quoted in messages, each
// exactly: the programs' manifest makes their command line UTF-8 whatever the ANSI code page.
// The session runs Wine in a UTF-8 locale, so a name here is the same name on Linux's side.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "program_run.h"
#include "windows_text.h"
#include "x_session.h"

namespace {

using namespace xvfb;
namespace fs = std::filesystem;

const std::string kFolder = QUILLO_WINDOWS_FOLDER;
constexpr auto kRecordedRun = seconds(60);  // a whole show recorded, with no pauses waited

struct Name {
  const char* kind;
  std::string puzzle;     // the puzzle file's name
  std::string recording;  // the recording's
};

void PrintTo(const Name& name, std::ostream* out) {
  *out << name.kind;
}

const std::vector<Name> kNames = {
    {"Ascii", "puzzle.txt", "show.gif"},
    {"Cyrillic", "\xd0\xb7\xd0\xb0\xd0\xb4\xd0\xb0\xd1\x87\xd0\xb0.txt",  // задача.txt
     "\xd0\xbf\xd0\xbe\xd0\xba\xd0\xb0\xd0\xb7.gif"},                     // показ.gif
    {"Cjk", "\xe8\xb0\x9c\xe9\xa2\x98.txt",                               // 谜题.txt
     "\xe6\xbc\x94\xe7\xa4\xba.gif"},                                     // 演示.gif
    {"Emoji", "\xf0\x9f\xa7\xa9.txt",                                     // U+1F9E9
     "\xf0\x9f\x8e\xac.gif"},                                             // U+1F3AC
    {"Blanks", "my puzzle file.txt", "the whole show.gif"},
};

struct ProgramResult {
  std::optional<ExitStatus> status;
  std::string out;
  std::string err;
};

// A program of the Windows build, run in folder through scripts/wine-run.sh.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& folder, const XServer& server) {
  std::vector<std::string> argv = {QUILLO_PROGRAM_LAUNCHER, kFolder + "/" + program};
  argv.insert(argv.end(), args.begin(), args.end());
  Process process({argv, server.environment(), folder, "", -1});
  ProgramResult run;
  run.status = process.waitForExit(kRecordedRun);
  run.out = process.out();
  run.err = process.err();
  return run;
}

fs::path pathOf(const std::string& folder, const std::string& utf8) {
  return fs::path(folder) / fs::path(std::u8string(utf8.begin(), utf8.end()));
}

class FileNamesTest : public testing::TestWithParam<Name> {
 protected:
  void SetUp() override {
    std::string why;
    server = sharedServer(&why);
    ASSERT_NE(server, nullptr) << why;
  }

  // The recording of the fixture under a plain name, the same for every run of it.
  const std::string& reference() {
    static std::string gif;
    if (gif.empty()) {
      TempDir dir;
      fs::copy_file(kFixture, fs::path(dir.path()) / "plain.txt");
      const ProgramResult run =
          runProgram("quillo.exe", {"--record", "plain.gif", "plain.txt"}, dir.path(), *server);
      EXPECT_TRUE(run.status && run.status->exited && run.status->code == 0) << run.err;
      gif = readFile(fs::path(dir.path()) / "plain.gif");
    }
    return gif;
  }

  const std::string kFixture = std::string(QUILLO_XVFB_FIXTURES) + "/solvable-7x5.txt";
  XServer* server = nullptr;
};

TEST_P(FileNamesTest, ThePuzzleIsReadAndTheRecordingWrittenUnderExactlyTheirNames) {
  const Name& name = GetParam();
  TempDir dir;
  fs::copy_file(kFixture, pathOf(dir.path(), name.puzzle));
  const ProgramResult run =
      runProgram("quillo.exe", {"--record", name.recording, name.puzzle}, dir.path(), *server);
  ASSERT_TRUE(run.status.has_value()) << "the recording did not end";
  EXPECT_TRUE(run.status->exited && run.status->code == 0) << run.status->describe();
  EXPECT_EQ(run.out, crlf(SOLVED_RUN));
  EXPECT_EQ(run.err, "");
  // Nothing else beside them: no name mangled into question marks, no temporary file left.
  std::vector<std::string> expected = {name.puzzle, name.recording};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folderEntries(dir.path()), expected);
  const std::string gif = readFile(pathOf(dir.path(), name.recording));
  EXPECT_EQ(gif.substr(0, 6), "GIF89a");
  EXPECT_TRUE(gif == reference()) << "the recording differs from the one of the same puzzle "
                                     "under a plain name ("
                                  << gif.size() << " bytes against " << reference().size() << ")";
}

TEST_P(FileNamesTest, AMissingPuzzleOrABadRecordingTargetIsNamedExactlyInTheReport) {
  const Name& name = GetParam();
  TempDir dir;
  const std::string absent = "absent " + name.puzzle;
  const ProgramResult missing =
      runProgram("quillo.exe", {"--record", name.recording, absent}, dir.path(), *server);
  ASSERT_TRUE(missing.status.has_value());
  EXPECT_EQ(missing.err, crlf("Error: Cannot open the puzzle file \"" + absent +
                              "\": No such file or directory\n"));
  // A folder of the recording's name cannot be replaced by it.
  fs::copy_file(kFixture, pathOf(dir.path(), name.puzzle));
  fs::create_directory(pathOf(dir.path(), name.recording));
  const ProgramResult folder =
      runProgram("quillo.exe", {"--record", name.recording, name.puzzle}, dir.path(), *server);
  ASSERT_TRUE(folder.status.has_value());
  EXPECT_EQ(folder.err, crlf("Error: Cannot write the recording \"" + name.recording +
                             "\": it is a directory\n"));
}

TEST_P(FileNamesTest, TheCheckerReadsThePuzzleAndNamesIt) {
  const Name& name = GetParam();
  TempDir dir;
  fs::copy_file(kFixture, pathOf(dir.path(), name.puzzle));
  const ProgramResult run =
      runProgram("quillo-check.exe", {"--json", name.puzzle}, dir.path(), *server);
  ASSERT_TRUE(run.status.has_value());
  EXPECT_TRUE(run.status->exited && run.status->code == 0) << run.out << run.err;
  EXPECT_EQ(run.out.rfind("{\"file\":\"" + name.puzzle + "\"", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("\"solvable\":true"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

class DeviceTargetTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server = sharedServer(&why);
    ASSERT_NE(server, nullptr) << why;
  }
  XServer* server = nullptr;
};

// A recording aimed at a device, by a name Windows keeps for one in every folder or by the
// device's own path, is refused at once with the device's kind, as on Linux: nothing is
// written to the console (the greeting comes before the board is drawn), and no file appears.
TEST_F(DeviceTargetTest, IsRefusedBeforeTheBoardIsDrawn) {
  const std::string puzzle = std::string(QUILLO_XVFB_FIXTURES) + "/solvable-7x5.txt";
  for (const std::string target : {"NUL", "nul.gif", "CON", "aux", "COM1", "\\\\.\\NUL"}) {
    SCOPED_TRACE(target);
    TempDir dir;
    fs::copy_file(puzzle, fs::path(dir.path()) / "puzzle.txt");
    const ProgramResult run =
        runProgram("quillo.exe", {"--record", target, "puzzle.txt"}, dir.path(), *server);
    ASSERT_TRUE(run.status.has_value()) << "the program did not end";
    EXPECT_TRUE(run.status->exited && run.status->code == 1) << run.status->describe();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, crlf("Error: Cannot write the recording \"" + target +
                            "\": it is a character device, not a regular file\n"));
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"puzzle.txt"});
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfName, FileNamesTest, testing::ValuesIn(kNames),
                         [](const testing::TestParamInfo<Name>& info) {
                           return std::string(info.param.kind);
                         });

}  // namespace
