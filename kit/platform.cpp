// The process-wide current platform. The real one is created on first use, so a test that
// installs another never touches SDL.
#include <utility>

#include "kit/backend.h"
#include "kit/sdl/sdl_platform.h"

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
    installed = makeSdlPlatform();
  return *installed;
}

void installPlatform(std::unique_ptr<Platform> replacement) {
  current() = std::move(replacement);
}

}  // namespace kit
