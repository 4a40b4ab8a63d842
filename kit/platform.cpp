// The process-wide current platform. The real one is created on first use, so a test that
// installs another never touches SDL.
#include <utility>

#include "kit/backend.h"
#ifdef QUILLO_KIT_WIN32
#include "kit/win32/win32_platform.h"
#else
#include "kit/sdl/sdl_platform.h"
#endif

namespace kit {
namespace {

std::unique_ptr<Platform>& current() {
  static std::unique_ptr<Platform> installed;
  return installed;
}

}  // namespace

Platform& platform() {
  std::unique_ptr<Platform>& installed = current();
  if (!installed)
#ifdef QUILLO_KIT_WIN32
    installed = makeWin32Platform();
#else
    installed = makeSdlPlatform();
#endif
  return *installed;
}

void installPlatform(std::unique_ptr<Platform> replacement) {
  current() = std::move(replacement);
}

}  // namespace kit
