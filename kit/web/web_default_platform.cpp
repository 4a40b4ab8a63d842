// The process-wide current platform in the browser build: the page's, unless a test has
// installed another.
#include <utility>

#include "kit/backend.h"
#include "kit/web/web_platform.h"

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
    installed = makeWebPlatform();
  return *installed;
}

void installPlatform(std::unique_ptr<Platform> replacement) {
  current() = std::move(replacement);
}

}  // namespace kit
