// What the backend contract test needs to know of the backend it is built with: what lets it
// open windows in the test session, the desktop scale that session gives it, and whether and
// how it can be kept from opening a window at all. Each backend's adapter defines
// backendAdapter() (sdl/sdl_contract.cpp, win32/win32_contract.cpp, web/web_contract.cpp);
// the checks themselves are written once, in backend_contract_test.cpp.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace contract {

// An environment variable set, or with nullopt unset, for as long as a check needs it.
struct Setting {
  const char* name;
  std::optional<std::string> value;
};

// As it stands, for a backend whose session needs nothing set, gives a desktop scale of 1 and
// cannot be kept from opening windows.
struct BackendAdapter {
  // What lets the backend open its windows here.
  std::vector<Setting> forWindows = {};
  // What gives the platform a known desktop scale, and that scale.
  std::vector<Setting> forDesktopScale = {};
  double desktopScale = 1;
  // What keeps the backend from opening any window; nullopt where the session cannot be made
  // so from inside the test program.
  std::optional<std::vector<Setting>> withoutWindows = std::nullopt;
  // How the report of a window that could not open then ends: the likely cause, named.
  std::string noWindowHint = "";
};

const BackendAdapter& backendAdapter();

}  // namespace contract
