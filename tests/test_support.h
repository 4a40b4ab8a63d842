// Small helpers shared by the test programs that link the kit; the files and folders they
// share, and the program's console text and board layout, are in support/.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "kit/error.h"
#include "kit/events.h"
#include "kit/grid.h"
#include "kit/image.h"
#include "support/files.h"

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

// A window event of a key going down, as a platform reports it.
inline kit::WindowEvent keyPress(kit::Key key) {
  return {kit::WindowEvent::KEY_PRESSED, 0, 0, key};
}

// A window event of a step chosen on the page's slider.
inline kit::WindowEvent stepChosen(long step) {
  kit::WindowEvent event{kit::WindowEvent::STEP_CHOSEN};
  event.step = step;
  return event;
}

// A window event of a timed wait that ran out: scripted, it ends the pause that takes it.
inline const kit::WindowEvent TIMED_OUT{kit::WindowEvent::TIMED_OUT};

// FNV-1a over an image's pixel words, 0x00RRGGBB row by row: equal pictures, equal hashes.
// Some tests pin its values, so it stays as it is.
inline std::uint64_t imageHash(const kit::Image& image) {
  std::uint64_t hash = 14695981039346656037ull;
  const std::size_t count = static_cast<std::size_t>(image.width()) * image.height();
  for (std::size_t i = 0; i < count; i++) {
    hash ^= image.data()[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

// Whether two images have the same size and every pixel the same.
inline bool samePixels(const kit::Image& a, const kit::Image& b) {
  return a.width() == b.width() && a.height() == b.height() &&
         std::equal(a.data(), a.data() + static_cast<std::ptrdiff_t>(a.width()) * a.height(),
                    b.data());
}

// A character grid from its rows, top first; all rows have the same length.
inline kit::Grid<char> gridOf(const std::vector<std::string>& rows) {
  kit::Grid<char> grid;
  grid.resize(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()));
  for (int r = 0; r < grid.rowCount(); r++) {
    for (int c = 0; c < grid.colCount(); c++)
      grid[r][c] = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
  }
  return grid;
}

// The rows of a grid of characters as strings, top first.
template <typename CharGrid>
std::vector<std::string> rowsOf(const CharGrid& grid) {
  std::vector<std::string> rows;
  for (int r = 0; r < grid.rowCount(); ++r) {
    std::string row;
    for (int c = 0; c < grid.colCount(); ++c)
      row += grid.get(r, c);
    rows.push_back(row);
  }
  return rows;
}

// Sets (or, given nullopt, unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    set(name, value);
  }
  ~ScopedEnv() { set(name_, old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // The C runtime of Windows has no setenv; its _putenv_s with an empty value unsets.
  static void set(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    _putenv_s(name, value ? value->c_str() : "");
#else
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
#endif
  }

  const char* name_;
  std::optional<std::string> old_;
};
