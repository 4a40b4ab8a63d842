// Colour strings: the hexadecimal form and the names, matched ignoring case, blanks and
// underscores.
#include "kit/color.h"

#include <gtest/gtest.h>

#include <string>

#include "support/expect_error.h"

namespace {

// Hexadecimal digits pair up into red, green and blue in either case, so "#0a1B2c" must give 0x0a,
// 0x1b, 0x2c. Plain gray is 153 a channel, between dark gray at 64 and light gray at 192.
TEST(ParseColorTest, AcceptsHexadecimalAndNames) {
  struct Case {
    const char* text;
    kit::Rgb colour;
  };
  const Case cases[] = {
      {"#2222aa", {0x22, 0x22, 0xaa}},
      {"#CCccFF", {0xcc, 0xcc, 0xff}},
      {"#000000", {0, 0, 0}},
      {"#ff4444", {255, 0x44, 0x44}},
      {"#0a1B2c", {0x0a, 0x1b, 0x2c}},
      {"White", {255, 255, 255}},
      {"WHITE", {255, 255, 255}},
      {"Gray", {153, 153, 153}},
      {"gray", {153, 153, 153}},
      {"Grey", {153, 153, 153}},
      {"Black", {0, 0, 0}},
      {" Black ", {0, 0, 0}},
      {"Bl_ack", {0, 0, 0}},
      {"Light Gray", {192, 192, 192}},
      {"LIGHT_GREY", {192, 192, 192}},
      {"dark gray", {64, 64, 64}},
      {"Red", {255, 0, 0}},
      {"green", {0, 255, 0}},
      {"Blue", {0, 0, 255}},
      {"yellow", {255, 255, 0}},
      {"Cyan", {0, 255, 255}},
      {"magenta", {255, 0, 255}},
      {"Orange", {255, 165, 0}},
      {"pink", {255, 192, 203}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kit::parseColor(c.text), c.colour);
  }
}

TEST(ParseColorTest, RejectsAnythingElseQuotingIt) {
  // Blanks are forgiven in names only: " Black " parses, "#2222aa " does not. "# 22222", "#-12345"
  // and "##22222" have the right length of seven, so they fail only if every character after the #
  // is checked to be a digit.
  const char* const bad[] = {
      "Purplish", "",        "   ",     "#12345", "#1234567", "#12345g",  "2222aa",
      "# 22222",  "#-12345", "##22222", "Whitey", "Gr-ay",    "#2222aa ",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    // The message quotes the text exactly as given, blanks included, and names setColor although
    // parseColor is called directly.
    expectError([&] { kit::parseColor(text); },
                std::string("setColor: unknown colour \"") + text + "\"");
  }
}

}  // namespace
