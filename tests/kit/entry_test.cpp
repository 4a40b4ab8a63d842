// The run around a main routine: what the kit writes around the routine's own output, when
// it drops typed input and waits for Enter, and how a run cut short ends its open line.
#include "kit/entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kit/error.h"
#include "kit/headless_platform.h"

namespace {

const std::string TITLE = "\033]0;Press [Enter] to exit\007";
// What the terminal holds when the wait begins: a line typed during the run and, after it,
// what the user has not typed yet.
const std::string TYPED_AHEAD = "typed during the run\n";
const std::string TYPED_LATER = "fresh\nlater\n";

enum class Ending { RETURNS, WINDOW_CLOSED, ERROR };

struct Case {
  const char* name;
  std::string written;  // by the routine, before it ends
  Ending ending;
  bool inIsTerminal, outIsTerminal;
  std::string out, err;
  int discards;
  std::string unread;  // what is left of the input at the end
};

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override { log = &kit::installHeadlessPlatform(); }
  void TearDown() override { kit::installPlatform(nullptr); }
  kit::HeadlessLog* log = nullptr;
};

TEST_F(EntryTest, WritesWaitsAndEndsLinesAsTheRunEnds) {
  const Case cases[] = {
      {"a terminal: typed input is dropped, then one fresh line is read", "done\n", Ending::RETURNS,
       true, true, "done\n" + TITLE, "", 1, "later\n"},
      {"input alone a terminal", "done\n", Ending::RETURNS, true, false, "done\n", "", 1,
       "later\n"},
      {"output alone a terminal: the title, no wait", "done\n", Ending::RETURNS, false, true,
       "done\n" + TITLE, "", 0, TYPED_AHEAD + TYPED_LATER},
      {"no terminal at all", "done\n", Ending::RETURNS, false, false, "done\n", "", 0,
       TYPED_AHEAD + TYPED_LATER},
      {"a routine that returns mid-line is left as it wrote", "half", Ending::RETURNS, false, false,
       "half", "", 0, TYPED_AHEAD + TYPED_LATER},
      {"a closed window ends the open line and does not wait", "half", Ending::WINDOW_CLOSED, true,
       true, "half\n", "", 0, TYPED_AHEAD + TYPED_LATER},
      {"a closed window after a whole line adds nothing", "done\n", Ending::WINDOW_CLOSED, true,
       true, "done\n", "", 0, TYPED_AHEAD + TYPED_LATER},
      {"an error ends the open line before its report, then waits", "half", Ending::ERROR, true,
       true, "half\n" + TITLE, "Error: broken\n", 1, "later\n"},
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
    const int status = kit::runProgram(
        [&] {
          out << c.written;
          if (c.ending == Ending::WINDOW_CLOSED)
            throw kit::WindowClosed{};
          if (c.ending == Ending::ERROR)
            kit::raiseError("broken");
          return 0;
        },
        streams);
    EXPECT_EQ(status, 0);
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
  kit::runProgram(
      [&] {
        out << "done\n";
        return 0;
      },
      streams);
  EXPECT_EQ(out.str(), "done\n");
  EXPECT_EQ(titles, std::vector<std::string>{"Press [Enter] to exit"});
}

}  // namespace
