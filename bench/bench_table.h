// The rows every bench prints: one table, in the columns scripts/bench.sh uses for its own rows,
// so that the benches' figures and the script's read as one.
#pragma once

#include <cstdio>
#include <string>

inline std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Flushed at once, so a row stands in the log even if a later part of the bench fails.
inline void printRow(const std::string& puzzle, const std::string& figure, const std::string& value,
                     const std::string& target, const std::string& verdict) {
  std::printf("%-14s %-44s %-30s %-18s %s\n", puzzle.c_str(), figure.c_str(), value.c_str(),
              target.c_str(), verdict.c_str());
  std::fflush(stdout);
}

inline void printNote(const std::string& note) {
  std::printf("%-14s   %s\n", "", note.c_str());
  std::fflush(stdout);
}

inline const char* verdict(bool met) {
  return met ? "PASS" : "MISS";
}
