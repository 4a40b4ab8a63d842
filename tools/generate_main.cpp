// quillo-generate COLS ROWS [--seed N]: writes a solvable puzzle file of the given size to
// standard output. The same size and seed always give the same file; without --seed the seed
// is DEFAULT_SEED, so a run can be repeated by anyone.
//
// Exit status: 0 with the puzzle written; 1 when the size cannot hold a walk (the reason on
// standard error); 2 for a usage error (the reason and the usage line on standard error).
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kit/error.h"
#include "tools/puzzle_generator.h"

namespace {

constexpr std::uint32_t DEFAULT_SEED = 1;
const std::string PROGRAM = "quillo-generate";
const std::string USAGE = "usage: quillo-generate COLS ROWS [--seed N]";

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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> sizes;
  std::uint32_t seed = DEFAULT_SEED;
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
