// Runs one of the command-line tools as a program, for the tests that check what it prints and
// with which exit status it ends.
#pragma once

#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Read as text, so that the platform's line ends (CR LF on Windows) read as "\n".
inline std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A command line for std::system: the POSIX shell's, or on Windows cmd's, where words are
// quoted with double quotes (single quotes in args are taken as such) and the empty input is
// NUL. The result is the program's exit status.
inline int runCommand(std::string command) {
#ifdef _WIN32
  for (char& c : command) {
    if (c == '\'')
      c = '"';
  }
  // cmd strips the outer quotes of a line that starts with one; a second pair keeps them.
  return std::system(("\"" + command + "\"").c_str());
#else
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
}

// Runs program with args (a shell word list), standard input closed to /dev/null.
inline ToolRun runTool(const std::string& program, const std::string& args) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("quillo-tool-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "out.txt", err = dir / "err.txt";
#ifdef _WIN32
  const char* noInput = "NUL";
#else
  const char* noInput = "/dev/null";
#endif
  const std::string command =
      "'" + program + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "' <" + noInput;
  ToolRun result{runCommand(command), slurp(out), slurp(err)};
  fs::remove_all(dir);
  return result;
}
