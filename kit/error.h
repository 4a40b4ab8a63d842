// The kit's error: one exception type carrying a message, raised by the containers and the
// window for any misuse, and reported by the process entry once the program has unwound.
#pragma once

#include <exception>
#include <string>

namespace kit {

class ErrorException : public std::exception {
 public:
  explicit ErrorException(std::string message) : message_(std::move(message)) {}
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

[[noreturn]] inline void raiseError(const std::string& message) {
  throw ErrorException(message);
}

// Thrown when the user closes the graphics window. It derives from nothing the program
// catches, so it unwinds the main routine (destroying its objects in order) and the entry
// ends the run quietly.
struct WindowClosed {};

}  // namespace kit
