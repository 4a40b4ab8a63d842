// The program's view of the platform: the one in use, and installing another in its place (a
// recording's, or a test's). What a platform supplies is kit/backend.h, which only backends and
// the platforms of recordings and tests implement.
#pragma once

#include <memory>

namespace kit {

class Platform;

// The platform the kit uses; the build's own unless a test has installed another.
Platform& platform();
// Installs a platform for the rest of the process (or until the next call); nullptr
// restores the build's own.
void installPlatform(std::unique_ptr<Platform> replacement);
// The scale the desktop asks of programs, as the platform in use tells it (2 on a screen set
// up for twice the usual pixel density); 1 where it sets none or cannot say.
double desktopScale();

}  // namespace kit
