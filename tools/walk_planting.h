// What the timed puzzles (timed_puzzle.cpp) take from the planting of walks
// (puzzle_generator.cpp): the generator's random numbers, its decoys, and walks of the kinds
// that false trails and fields are laid beside. Only the generator's own files include it.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "tools/puzzle_generator.h"

namespace planting {

// Random numbers that are the same for a seed on every platform: the Mersenne Twister's output
// is fixed by the language standard, but the standard library's distributions are not, so the
// mapping onto a range is done here.
class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}

  // A number from 0 to n - 1 (n at least 1), each equally likely: draws from the top end of the
  // generator's range that would favour the low numbers are thrown away and drawn again.
  int below(int n) {
    const std::uint64_t range = std::uint64_t{1} << 32;
    const std::uint64_t limit = range - range % static_cast<std::uint64_t>(n);
    std::uint64_t draw;
    do {
      draw = static_cast<std::uint64_t>(engine_()) & 0xffffffffu;
    } while (draw >= limit);
    return static_cast<int>(draw % static_cast<std::uint64_t>(n));
  }

  bool chance(int percent) { return below(100) < percent; }

 private:
  std::mt19937 engine_;
};

// A well-mixed 64-bit value for n: nearby numbers give unrelated results.
inline std::uint64_t mix(std::uint64_t n) {
  n += 0x9e3779b97f4a7c15u;
  n = (n ^ (n >> 30)) * 0xbf58476d1ce4e5b9u;
  n = (n ^ (n >> 27)) * 0x94d049bb133111ebu;
  return n ^ (n >> 31);
}

// The decoys, weighted by how often each appears: mostly the characters of the text, so that
// the search follows false trails and shows dead ends, and now and then an L.
inline constexpr std::array<std::pair<char, int>, 5> DECOYS = {
    {{' ', 10}, {'I', 10}, {'V', 5}, {'X', 10}, {'L', 1}}};

// "1 row", "2 rows".
std::string amount(int n, const std::string& thing);

// A walk that takes a free cell whenever it can, so that it touches itself, and makes the
// search turn aside, as little as it can. Falls back on plantWalk where no such walk is found.
PlantedWalk plantSpreadWalk(int cols, int rows, std::uint32_t seed);

// A walk along which the search turns aside nowhere (a quiet walk: at every step, each
// neighbour the search tries before the step taken holds some other character than the one
// looked for), spread over free cells where it can: the shortest shows need one. Falls back on
// plantSpreadWalk where no such walk is found. Raises as plantWalk does.
PlantedWalk plantQuietWalk(int cols, int rows, std::uint32_t seed);

// A walk that starts on the board's top row where one is found so, and plantWalk's where none
// is. The board must be able to hold a walk (canHostWalk).
PlantedWalk plantTopRowWalk(int cols, int rows, std::uint32_t seed);

}  // namespace planting
