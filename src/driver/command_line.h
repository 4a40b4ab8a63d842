// The program's command line: quillo [--help] [--version] [--record FILE] [--explain] [PUZZLE].
// Options are described by a table, so that one more option, with or without a value, is one more
// row and, for a value, one function that checks and keeps it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/entry.h"

// The program's name, as its messages and its version line give it.
extern const std::string PROGRAM_NAME;
// The program's version, set once in the build.
extern const std::string PROGRAM_VERSION;

// What a run of the program itself uses from its command line.
struct ProgramOptions {
  std::string puzzleFile;  // the puzzle to read; PUZZLE_FILE when none is given
  std::string recordFile;  // where --record writes the show as a GIF; empty: shown in a window
  bool explain = false;    // --explain: the inspector panel open beside the board from the start
};

// What the command line asks for.
struct CommandLine {
  enum Action { RUN, SHOW_HELP, SHOW_VERSION, USAGE_ERROR };
  Action action = RUN;
  ProgramOptions options;
  std::string problem;  // why the command line cannot be followed, for USAGE_ERROR
};

// One option: "--name", or "--name VALUE" and "--name=VALUE" when it takes a value.
struct CommandLineOption {
  std::string name;       // with its dashes: "--version"
  std::string valueName;  // as the usage shows the value ("FILE"); empty for an option without
  std::string help;       // one line for the help text
  // Applies the option (and its value, if it takes one) to the command line; returns why the
  // value cannot be taken, or nothing.
  std::optional<std::string> (*apply)(CommandLine& commandLine, const std::string& value);
};

// The program's own options.
const std::vector<CommandLineOption>& programOptions();

// Reads the arguments from left to right: the first usage error, --help or --version decides
// what the run does. Anything that does not begin with "-" (and everything after "--") is the
// puzzle file; a second one is a usage error.
CommandLine parseCommandLine(const kit::Arguments& arguments,
                             const std::vector<CommandLineOption>& options = programOptions());

// "usage: quillo [--help] ... [PUZZLE]", from the options.
std::string usageLine(const std::vector<CommandLineOption>& options = programOptions());
// The usage line, what the program does, and one line per option.
std::string helpText(const std::vector<CommandLineOption>& options = programOptions());
