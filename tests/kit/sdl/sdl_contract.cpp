// The SDL backend in the contract test. SDL's dummy video driver opens windows with no display
// at all; with no X display to ask for Xft.dpi, GDK_SCALE is the desktop's scale; a driver that
// does not exist, with no display named either, keeps any window from opening.
#include "../backend_contract.h"

namespace contract {

const BackendAdapter& backendAdapter() {
  static const BackendAdapter sdl{
      .forWindows = {{"SDL_VIDEODRIVER", "dummy"}},
      .forDesktopScale = {{"DISPLAY", std::nullopt}, {"GDK_SCALE", "2"}},
      .desktopScale = 2,
      .withoutWindows = std::vector<Setting>{{"SDL_VIDEODRIVER", "no-such-driver"},
                                             {"DISPLAY", std::nullopt},
                                             {"WAYLAND_DISPLAY", std::nullopt}},
      .noWindowHint = " (no display is available; is DISPLAY set?)",
  };
  return sdl;
}

}  // namespace contract
