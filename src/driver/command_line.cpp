/*
 * Turns the program's arguments into a CommandLine and builds the usage and help texts, all from
 * one table of options. parseCommandLine looks up each option's row and calls its apply function,
 * which writes into the CommandLine being built. The usage line and the help text walk the same
 * rows, so a row added to the table is parsed and documented at once. Nothing is printed here: a
 * bad command line comes back as USAGE_ERROR with its reason, for the caller to show.
 */
#include "driver/command_line.h"

#include <algorithm>
#include <cstddef>

#include "display/watch_keys.h"
#include "driver/driver.h"

#ifndef QUILLO_VERSION
#error "the build sets QUILLO_VERSION"
#endif

const std::string PROGRAM_NAME = "quillo";
const std::string PROGRAM_VERSION = QUILLO_VERSION;

namespace {

// The help text's widest line.
constexpr std::size_t HELP_WIDTH = 79;

std::optional<std::string> showHelp(CommandLine& commandLine, const std::string&) {
  commandLine.action = CommandLine::SHOW_HELP;
  return std::nullopt;
}

std::optional<std::string> showVersion(CommandLine& commandLine, const std::string&) {
  commandLine.action = CommandLine::SHOW_VERSION;
  return std::nullopt;
}

std::optional<std::string> record(CommandLine& commandLine, const std::string& file) {
  // "--record=" gets here with an empty value. An empty recordFile means a show in a window, so
  // letting it through would quietly drop the request to record.
  if (file.empty())
    return "--record needs a file name";
  commandLine.options.recordFile = file;
  return std::nullopt;
}

std::optional<std::string> explain(CommandLine& commandLine, const std::string&) {
  commandLine.options.explain = true;
  return std::nullopt;
}

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// How an option is written in the usage line and in the help text.
std::string synopsis(const CommandLineOption& option) {
  return option.valueName.empty() ? option.name : option.name + " " + option.valueName;
}

}  // namespace

const std::vector<CommandLineOption>& programOptions() {
  // The rows' order is the order of the options in the usage line and the help text.
  static const std::vector<CommandLineOption> options = {
      {"--help", "", "print this help and exit", showHelp},
      {"--version", "", "print the version and exit", showVersion},
      {"--record", "FILE", "write the show to FILE as an animated GIF, with no window", record},
      {"--explain", "", "open the inspector panel beside the board from the start", explain},
  };
  return options;
}

CommandLine parseCommandLine(const kit::Arguments& arguments,
                             const std::vector<CommandLineOption>& options) {
  CommandLine commandLine;
  commandLine.options.puzzleFile = PUZZLE_FILE;
  std::optional<std::string> puzzle;
  // Returns a copy of the command line as it stands, so options applied before the problem are
  // still set in it.
  auto fail = [&](const std::string& problem) {
    commandLine.action = CommandLine::USAGE_ERROR;
    commandLine.problem = problem;
    return commandLine;
  };
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); i++) {
    const std::string& argument = arguments[i];
    // Only the first "--" is dropped; a second one is taken as the puzzle file's name.
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" is a file name like any other.
    if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
      // Tested as an optional, not for emptiness, so an empty argument also counts as the one
      // puzzle file.
      if (puzzle) {
        return fail("one puzzle file at most, but " + quoted(argument) + " follows " +
                    quoted(*puzzle));
      }
      puzzle = argument;
      continue;
    }
    // Without "=", find gives npos and substr takes the whole argument. Only the first "=" splits:
    // "--record=a=b.gif" names "--record" with the value "a=b.gif".
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const auto option = std::find_if(options.begin(), options.end(),
                                     [&](const CommandLineOption& o) { return o.name == name; });
    if (option == options.end())
      return fail("unknown option " + quoted(argument));
    std::string value;
    if (option->valueName.empty()) {
      if (equals != std::string::npos)
        return fail(option->name + " takes no value");
    } else if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is the value whatever it looks like: "--record --explain" records to a
      // file named "--explain". Stepping i keeps the loop from reading it again.
      value = arguments[++i];
    } else {
      return fail(option->name + " needs a value: " + synopsis(*option));
    }
    if (const auto problem = option->apply(commandLine, value))
      return fail(*problem);
    // Later arguments are not looked at: "--help --bogus" shows the help, while "--bogus --help"
    // is a usage error.
    if (commandLine.action != CommandLine::RUN)
      return commandLine;
  }
  if (puzzle)
    commandLine.options.puzzleFile = *puzzle;
  return commandLine;
}

std::string usageLine(const std::vector<CommandLineOption>& options) {
  std::string line = "usage: " + PROGRAM_NAME;
  for (const CommandLineOption& option : options)
    line += " [" + synopsis(option) + "]";
  return line + " [PUZZLE]";
}

std::string helpText(const std::vector<CommandLineOption>& options) {
  // The widest synopsis sets the column where the descriptions start. With "--record FILE" (13
  // characters) the widest, "--help" (6) is followed by 13 - 6 + 2 = 9 spaces. No synopsis exceeds
  // width, so the unsigned subtraction below cannot wrap.
  std::size_t width = 0;
  for (const CommandLineOption& option : options)
    width = std::max(width, synopsis(option).size());
  std::string text = usageLine(options) + "\n\n" +
                     "Solves a Quillo puzzle in a window, showing every step of the search, then\n"
                     "plays the solution back. PUZZLE is the puzzle file to read; without one,\n"
                     "the program reads " +
                     PUZZLE_FILE + " in the working directory.\n\n";
  for (const CommandLineOption& option : options) {
    const std::string shown = synopsis(option);
    text += "  " + shown + std::string(width - shown.size() + 2, ' ') + option.help + "\n";
  }
  text += "\n";
  text += keysHelp(HELP_WIDTH);
  text +=
      "\n"
      "QUILLO_PAUSE_SCALE multiplies every pause (0: none). QUILLO_ZOOM sets the\n"
      "window's zoom, 1 to 4 in steps of 0.25; unset, it follows the desktop's scale\n"
      "(on Linux the X resource Xft.dpi, or else GDK_SCALE). See quillo(6).\n";
  return text;
}
