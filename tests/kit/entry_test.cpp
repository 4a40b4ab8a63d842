// The run around a main routine: what the kit writes around the routine's own output, when
// it drops typed input and waits for Enter, how a run cut short ends its open line, and which
// status the run ends with.
#include "kit/entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kit/error.h"
#include "kit/headless/headless_platform.h"
#include "support/console_text.h"

namespace {

// What the terminal holds when the wait begins: a line typed during the run and, after it,
// what the user has not typed yet.
const std::string TYPED_AHEAD = "typed during the run\n";
const std::string TYPED_LATER = "fresh\nlater\n";

enum class Ending { RETURNS, WINDOW_CLOSED, ERROR };

struct Case {
  const char* name;
  std::string written;  // by the routine, before it ends
  Ending ending;
  kit::RunEnd returned;  // when the routine returns
  bool inIsTerminal, outIsTerminal;
  std::string out, err;
  int discards;
  std::string unread;  // what is left of the input at the end
  int status;
};

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override { log = &kit::installHeadlessPlatform(); }
  void TearDown() override { kit::installPlatform(nullptr); }
  kit::HeadlessLog* log = nullptr;
};

TEST_F(EntryTest, WritesWaitsAndEndsLinesAsTheRunEnds) {
  const kit::RunEnd whole = kit::RunEnd::finished(0);
  const std::string ALL = TYPED_AHEAD + TYPED_LATER;
  const Case cases[] = {
      {"a terminal: typed input is dropped, then one fresh line is read", "done\n", Ending::RETURNS,
       whole, true, true, "done\n" + WAIT_TITLE, "", 1, "later\n", 0},
      {"input alone a terminal", "done\n", Ending::RETURNS, whole, true, false, "done\n", "", 1,
       "later\n", 0},
      {"output alone a terminal: the title, no wait", "done\n", Ending::RETURNS, whole, false, true,
       "done\n" + WAIT_TITLE, "", 0, ALL, 0},
      {"no terminal at all", "done\n", Ending::RETURNS, whole, false, false, "done\n", "", 0, ALL,
       0},
      {"a routine that returns mid-line is left as it wrote", "half", Ending::RETURNS, whole, false,
       false, "half", "", 0, ALL, 0},
      {"a closed window ends the open line and does not wait", "half", Ending::WINDOW_CLOSED, whole,
       true, true, "half\n", "", 0, ALL, 0},
      {"a closed window after a whole line adds nothing", "done\n", Ending::WINDOW_CLOSED, whole,
       true, true, "done\n", "", 0, ALL, 0},
      {"an error ends the open line before its report, then waits", "half", Ending::ERROR, whole,
       true, true, "half\n" + WAIT_TITLE, "Error: broken\n", 1, "later\n", 0},
      {"the status a whole run returns is the run's, after the wait", "done\n", Ending::RETURNS,
       kit::RunEnd::finished(3), true, true, "done\n" + WAIT_TITLE, "", 1, "later\n", 3},
      {"an answer to the command line ends at once with its status", "usage\n", Ending::RETURNS,
       kit::RunEnd::answered(2), true, true, "usage\n", "", 0, ALL, 2},
      {"an answer left mid-line is left as it is", "1.0", Ending::RETURNS, kit::RunEnd::answered(0),
       true, true, "1.0", "", 0, ALL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log = &kit::installHeadlessPlatform();
    std::istringstream in(TYPED_AHEAD + TYPED_LATER);
    std::ostringstream out, err;
    int discards = 0;
    // Stands for the terminal: what was typed so far goes, what the user types next stays.
    auto discard = [&] {
      discards++;
      in.str(TYPED_LATER);
    };
    const kit::RunStreams streams{in, out, err, c.inIsTerminal, c.outIsTerminal, discard};
    const kit::Arguments arguments = {"one", "two words", ""};
    const int status = kit::runProgram(
        [&](const kit::Arguments& given) {
          EXPECT_EQ(given, arguments);
          out << c.written;
          if (c.ending == Ending::WINDOW_CLOSED)
            throw kit::WindowClosed{};
          if (c.ending == Ending::ERROR)
            kit::raiseError("broken");
          return c.returned;
        },
        arguments, streams);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
    EXPECT_EQ(discards, c.discards);
    const std::string unread{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(unread, c.unread);
    EXPECT_EQ(log->errorBoxes.size(), c.ending == Ending::ERROR ? 1u : 0u);
  }
}

// Where the system has a console interface for the title, the title goes through it, and
// nothing is written for it to the output even when that is a terminal.
TEST_F(EntryTest, ATitleInterfaceTakesTheTitleInsteadOfTheOutput) {
  std::istringstream in("\n");
  std::ostringstream out, err;
  std::vector<std::string> titles;
  const kit::RunStreams streams{
      in, out, err, true, true, [] {}, [&](const std::string& title) { titles.push_back(title); }};
  const int status = kit::runProgram(
      [&](const kit::Arguments&) {
        out << "done\n";
        return kit::RunEnd::finished(0);
      },
      {}, streams);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out.str(), "done\n");
  EXPECT_EQ(titles, std::vector<std::string>{"Press [Enter] to exit"});
}

}  // namespace
