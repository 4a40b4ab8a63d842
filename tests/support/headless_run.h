// The program's main routine run whole, as the process entry runs it, on the headless
// platform with the standard streams captured. For the test programs that link the program.
#pragma once

#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "kit/entry.h"
#include "kit/headless/headless_platform.h"

struct HeadlessRun {
  int status = -1;
  std::string out;
  std::string err;
  // With a terminal: whether the run read the line typed there in advance (the Enter wait).
  bool waitedForEnter = false;
  kit::HeadlessLog* log = nullptr;  // the run's platform log, until the next install
};

// A run with the given arguments and scripted window events. With terminal, standard input
// and output are a terminal, and input holds one line typed in advance. prepare, if given, is
// called with the new platform's log before the run begins (to watch the run's waits, say).
inline HeadlessRun runHeadless(const kit::Arguments& arguments,
                               const std::vector<kit::WindowEvent>& script, bool terminal = false,
                               const std::function<void(kit::HeadlessLog&)>& prepare = {}) {
  HeadlessRun run;
  run.log = &kit::installHeadlessPlatform();
  run.log->script.assign(script.begin(), script.end());
  if (prepare)
    prepare(*run.log);
  std::ostringstream capturedOut, capturedErr;
  std::istringstream in(terminal ? "\n" : "");
  auto* oldOut = std::cout.rdbuf(capturedOut.rdbuf());
  auto* oldErr = std::cerr.rdbuf(capturedErr.rdbuf());
  run.status = kit::runProgram(programMain, arguments,
                               {in, std::cout, std::cerr, terminal, terminal, [] {}});
  std::cout.rdbuf(oldOut);
  std::cerr.rdbuf(oldErr);
  run.out = capturedOut.str();
  run.err = capturedErr.str();
  run.waitedForEnter = terminal && in.peek() == std::char_traits<char>::eof();
  return run;
}

// A click, as the program waits for it.
inline const std::vector<kit::WindowEvent> CLICK = {{kit::WindowEvent::MOUSE_PRESSED, 100, 100},
                                                    {kit::WindowEvent::MOUSE_RELEASED, 100, 100}};
