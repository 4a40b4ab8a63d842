// A Wayland display for tests: a weston compositor on its x11 backend, running as one window
// of the tests' X server, with a runtime folder and socket of its own. A program started with
// environment() sees only this Wayland display, no X display at all.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "x_session.h"

namespace xvfb {

class WaylandSession {
 public:
  // The compositor's output, in pixels: room for the board window with its title bar below
  // weston's panel.
  static constexpr int kOutputWidth = 700;
  static constexpr int kOutputHeight = 700;

  // Raises std::runtime_error, with weston's log, when weston is missing or does not start.
  explicit WaylandSession(XServer& server);
  ~WaylandSession();
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;

  // The tests' clean environment with only WAYLAND_DISPLAY and XDG_RUNTIME_DIR set.
  std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const;

  // What the compositor shows (it draws with its software renderer, so an X screenshot of
  // its window holds the clients' pixels).
  std::optional<Screenshot> capture();
  // Weston draws the pointer into its output: this parks it on the panel, where no window
  // goes, so that it stands in front of nothing a test looks at. A busy weston may take a
  // while to follow, so a test that finds the pointer in its way parks it again.
  bool parkPointer(std::string* why);
  // A click at (x, y) of the output. Weston follows the pointer only from the moment it
  // enters weston's window, so the pointer first leaves that window and comes back.
  bool click(int x, int y, std::string* why);

 private:
  // Brings the pointer into weston's window from outside, to (x, y) of the output.
  bool enterAt(int x, int y, std::string* why);

  XServer& server_;
  TempDir runtimeDir_;
  std::string socket_;
  std::string logFile_;
  std::unique_ptr<Process> weston_;
  unsigned long output_ = 0;
};

}  // namespace xvfb
