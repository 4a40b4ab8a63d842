// The puzzles whose searches the explanation is checked on: one that solves, one that cannot, one
// whose search follows a long false trail before it turns back, and one wider than it is high.
// Needs QUILLO_SOURCE_DIR, as the tests that use it define.
#pragma once

#include <string>

struct NamedPuzzle {
  const char* name;
  std::string path;
};

inline const NamedPuzzle SEARCH_PUZZLES[] = {
    {"bundled", QUILLO_SOURCE_DIR "/quillo-puzzle.txt"},
    {"unsolvable", QUILLO_SOURCE_DIR "/puzzles/no-solution.txt"},
    {"long false trail", QUILLO_SOURCE_DIR "/tests/driver/fixtures/long-false-trail.txt"},
    {"wide", QUILLO_SOURCE_DIR "/puzzles/wide.txt"},
};
