// quillo-generate COLS ROWS [--seconds S] [--seed N]: writes a solvable puzzle file of the
// given size to standard output; with --seconds, one whose show lasts about S seconds at a
// pause scale of 1. The same arguments always give the same file; without --seed the seed is
// DEFAULT_SEED, so a run can be repeated by anyone.
//
// Exit status: 0 with the puzzle written; 1 when the size cannot hold a walk or cannot make a
// show of that length (the reason on standard error); 2 for a usage error (the reason and the
// usage line on standard error).
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kit/error.h"
#include "tools/puzzle_generator.h"

namespace {

constexpr std::uint32_t DEFAULT_SEED = 1;
const std::string PROGRAM = "quillo-generate";
const std::string USAGE = "usage: quillo-generate COLS ROWS [--seconds S] [--seed N]";
// The longest show that may be asked for, a day, in seconds.
constexpr long MAX_SECONDS = 86400;

int usageError(const std::string& reason) {
  std::cerr << PROGRAM << ": " << reason << "\n" << USAGE << "\n";
  return 2;
}

// A whole decimal number, digits only, that fits T; anything else gives false.
template <typename T>
bool parseNumber(std::string_view text, T& value) {
  if (text.empty() || text.front() < '0' || text.front() > '9')
    return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Seconds as a whole number or with up to three decimals, from above 0 to MAX_SECONDS, into
// milliseconds; anything else gives false.
bool parseSeconds(std::string_view text, long& milliseconds) {
  const auto point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  long seconds = 0;
  if (!parseNumber(whole, seconds) || seconds > MAX_SECONDS)
    return false;
  if (point != std::string_view::npos && (fraction.empty() || fraction.size() > 3))
    return false;
  long thousandths = 0;
  for (std::size_t i = 0; i < 3; i++) {
    const char digit = i < fraction.size() ? fraction[i] : '0';
    if (digit < '0' || digit > '9')
      return false;
    thousandths = thousandths * 10 + (digit - '0');
  }
  milliseconds = seconds * 1000 + thousandths;
  return milliseconds > 0 && milliseconds <= MAX_SECONDS * 1000;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> sizes;
  std::uint32_t seed = DEFAULT_SEED;
  std::optional<long> showMs;
  for (int i = 1; i < argc; i++) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << USAGE << "\n";
      return 0;
    }
    if (arg == "--seed") {
      if (i + 1 == argc)
        return usageError("--seed needs a number");
      const std::string_view value = argv[++i];
      if (!parseNumber(value, seed)) {
        return usageError("the seed must be a whole number from 0 to 4294967295, not \"" +
                          std::string(value) + "\"");
      }
    } else if (arg == "--seconds") {
      if (i + 1 == argc)
        return usageError("--seconds needs a number");
      const std::string_view value = argv[++i];
      long milliseconds = 0;
      if (!parseSeconds(value, milliseconds)) {
        return usageError("the seconds must be a number above 0 and at most " +
                          std::to_string(MAX_SECONDS) + ", not \"" + std::string(value) + "\"");
      }
      showMs = milliseconds;
    } else if (arg.size() > 1 && arg.front() == '-' && (arg[1] < '0' || arg[1] > '9')) {
      return usageError("unknown option \"" + std::string(arg) + "\"");
    } else {
      sizes.push_back(arg);
    }
  }
  if (sizes.size() < 2)
    return usageError("COLS and ROWS are both needed");
  if (sizes.size() > 2)
    return usageError("too many arguments");

  int counts[2] = {0, 0};
  const char* names[2] = {"COLS", "ROWS"};
  for (int k = 0; k < 2; k++) {
    if (!parseNumber(sizes[k], counts[k]) || counts[k] < 1 || counts[k] > MAX_BOARD_SIDE) {
      return usageError(std::string(names[k]) + " must be a whole number from 1 to " +
                        std::to_string(MAX_BOARD_SIDE) + ", not \"" + std::string(sizes[k]) + "\"");
    }
  }

  try {
    kit::Grid<char> grid;
    coord start;
    if (showMs)
      generateTimedPuzzle(grid, start, counts[0], counts[1], seed, *showMs);
    else
      generatePuzzle(grid, start, counts[0], counts[1], seed);
    const std::string text = formatPuzzleFile(grid, start);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0) {
      std::cerr << PROGRAM << ": could not write the puzzle\n";
      return 1;
    }
  } catch (const kit::ErrorException& error) {
    std::cerr << PROGRAM << ": " << error.message() << "\n";
    return 1;
  }
  return 0;
}
