// The Windows platform: a Win32 window showing the image through a DIB section, GDI text and
// the system's message box. Only its factory is visible here; windows.h stays inside kit/win32.
#pragma once

#include <memory>

#include "kit/backend.h"

namespace kit {

std::unique_ptr<Platform> makeWin32Platform();

}  // namespace kit
