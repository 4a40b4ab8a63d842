// A check that a call raises the kit's error with exactly the message a user would read.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "kit/error.h"

// Expects call() to raise kit::ErrorException carrying exactly message. A failure is reported
// at the caller's line (the default arguments are taken where the call is written).
template <typename Callable>
void expectError(Callable&& call, const std::string& message, const char* file = __builtin_FILE(),
                 int line = __builtin_LINE()) {
  try {
    call();
  } catch (const kit::ErrorException& error) {
    if (error.message() != message) {
      ADD_FAILURE_AT(file, line) << "error message differs\n  actual: " << error.message()
                                 << "\nexpected: " << message;
    }
    return;
  } catch (const std::exception& other) {
    ADD_FAILURE_AT(file, line) << "expected kit::ErrorException \"" << message
                               << "\", got another exception: " << other.what();
    return;
  } catch (...) {
    ADD_FAILURE_AT(file, line) << "expected kit::ErrorException \"" << message
                               << "\", got an unknown exception";
    return;
  }
  ADD_FAILURE_AT(file, line) << "expected kit::ErrorException \"" << message
                             << "\", but nothing was raised";
}
