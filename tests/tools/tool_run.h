// Runs one of the command-line tools as a program, for the tests that check what it prints and
// with which exit status it ends.
#pragma once

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/files.h"

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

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
  const ScratchFolder dir("quillo-tool-test-", ScratchFolder::APART);
  const std::filesystem::path out = dir.path() / "out.txt", err = dir.path() / "err.txt";
#ifdef _WIN32
  const char* noInput = "NUL";
#else
  const char* noInput = "/dev/null";
#endif
  const std::string command =
      "'" + program + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "' <" + noInput;
  return {runCommand(command), readText(out), readText(err)};
}
