// Colour strings for setColor: "#rrggbb" in either case, or one of a small set of names.
#include "kit/color.h"

#include <cctype>
#include <string>

#include "kit/error.h"

namespace kit {
namespace {

struct NamedColour {
  const char* name;  // lower case, without blanks or underscores
  Rgb value;
};

const NamedColour NAMED_COLOURS[] = {
    {"white", {255, 255, 255}}, {"black", {0, 0, 0}},           {"gray", {153, 153, 153}},
    {"grey", {153, 153, 153}},  {"lightgray", {192, 192, 192}}, {"lightgrey", {192, 192, 192}},
    {"darkgray", {64, 64, 64}}, {"darkgrey", {64, 64, 64}},     {"red", {255, 0, 0}},
    {"green", {0, 255, 0}},     {"blue", {0, 0, 255}},          {"yellow", {255, 255, 0}},
    {"cyan", {0, 255, 255}},    {"magenta", {255, 0, 255}},     {"orange", {255, 165, 0}},
    {"pink", {255, 192, 203}},
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

bool parseHex(std::string_view text, Rgb& colour) {
  if (text.size() != 7 || text[0] != '#')
    return false;
  int channel[3];
  for (int i = 0; i < 3; i++) {
    const int high = hexDigit(text[1 + 2 * i]);
    const int low = hexDigit(text[2 + 2 * i]);
    if (high < 0 || low < 0)
      return false;
    channel[i] = high * 16 + low;
  }
  colour = {static_cast<std::uint8_t>(channel[0]), static_cast<std::uint8_t>(channel[1]),
            static_cast<std::uint8_t>(channel[2])};
  return true;
}

// The name as it is looked up: lower case, with blanks and underscores taken out.
std::string normalName(std::string_view text) {
  std::string name;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '_')
      continue;
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

}  // namespace

Rgb parseColor(std::string_view text) {
  Rgb colour;
  if (parseHex(text, colour))
    return colour;
  const std::string name = normalName(text);
  for (const NamedColour& named : NAMED_COLOURS) {
    if (name == named.name)
      return named.value;
  }
  raiseError("setColor: unknown colour \"" + std::string(text) + "\"");
}

}  // namespace kit
