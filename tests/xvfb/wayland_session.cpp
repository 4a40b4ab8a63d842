// The weston compositor that gives the tests a Wayland display inside their X server.
#include "wayland_session.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace xvfb {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);
const char* const kOutputName = "Weston Compositor - screen0";

}  // namespace

WaylandSession::WaylandSession(XServer& server)
    : server_(server), socket_("quillo-wayland-" + std::to_string(::getpid())) {
  logFile_ = runtimeDir_.path() + "/weston.log";
  // No weston.ini of the user's; nothing blanks or locks the screen during a test.
  try {
    weston_ = std::make_unique<Process>(Process::Options{
        {"weston", "--backend=x11-backend.so", "--socket=" + socket_, "--use-pixman", "--no-config",
         "--idle-time=0", "--width=" + std::to_string(kOutputWidth),
         "--height=" + std::to_string(kOutputHeight)},
        server.environment({"XDG_RUNTIME_DIR=" + runtimeDir_.path()}),
        runtimeDir_.path(),
        logFile_,
        -1});
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("weston could not be started (") + error.what() +
                             "); install the weston package");
  }

  // Ready once its socket is there and its desktop shell has drawn the panel on the output.
  const std::string socketPath = runtimeDir_.path() + "/" + socket_;
  const auto deadline = Clock::now() + kStartTimeout;
  bool ready = false;
  while (!ready && Clock::now() < deadline && !weston_->hasEnded()) {
    if (output_ == 0 && std::filesystem::exists(socketPath)) {
      const auto windows = server_.listWindowsNamed(kOutputName);
      if (!windows.empty())
        output_ = windows.front();
    }
    if (output_ != 0) {
      const auto shot = server_.capture(output_);
      ready = shot && std::any_of(shot->pixels.begin(), shot->pixels.end(), [](const Rgb& pixel) {
                return pixel != Rgb{0, 0, 0};
              });
    }
    if (!ready)
      weston_->waitUntil([] { return false; }, milliseconds(100));
  }
  if (!ready) {
    const bool ended = weston_->hasEnded();
    weston_->terminate(std::chrono::seconds(3));
    throw std::runtime_error(
        std::string(ended ? "weston ended at start-up" : "weston showed no output in time") +
        "; its log:\n" + readFile(logFile_));
  }
  std::string why;
  if (!parkPointer(&why))
    throw std::runtime_error("the pointer could not be moved onto weston's panel: " + why);
}

WaylandSession::~WaylandSession() {
  // Asked to end, weston takes its own helper clients (shell, keyboard) down with it.
  if (weston_)
    weston_->terminate(std::chrono::seconds(5));
}

std::vector<std::string> WaylandSession::environment(const std::vector<std::string>& extra) const {
  std::vector<std::string> env =
      cleanEnvironment({"WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtimeDir_.path()});
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

std::optional<Screenshot> WaylandSession::capture() {
  return server_.capture(output_);
}

bool WaylandSession::enterAt(int x, int y, std::string* why) {
  // The X screen is larger than the output window at its top left: its far corner is outside.
  return server_.moveMouseOnScreen(kOutputWidth + 100, kOutputHeight + 50, why) &&
         server_.moveMouse(output_, x, y, why);
}

bool WaylandSession::parkPointer(std::string* why) {
  return enterAt(kOutputWidth / 2, 4, why);
}

bool WaylandSession::click(int x, int y, std::string* why) {
  return enterAt(x + 2, y + 2, why) && server_.click(output_, x, y, why);
}

}  // namespace xvfb
