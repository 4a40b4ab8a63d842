// Supplies: a window with mouse, keys, painting and close; GDI text; the message box; the
// monitor's DPI as the desktop's scale. Lacks: a step control (its calls are ignored).
//
// The Windows platform. At its creation, before any window, the process declares itself
// DPI-aware, so that Windows never stretches (and blurs) the board, and asks for a timer
// resolution of one millisecond, which the pauses need.
#include "kit/win32/windows_api.h"
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include "kit/backend.h"
#include "kit/win32/win32_text.h"
#include "kit/win32/win32_window.h"

namespace kit {
namespace {

// Per-monitor awareness (version 2) where Windows has it (10 from 1703 on), else the
// system-wide awareness of Vista and later. Looked up at run time, so the program starts on
// any of them.
void becomeDpiAware() {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr)
    return;
  using SetContext = BOOL(WINAPI*)(HANDLE);
  if (const auto setContext = reinterpret_cast<SetContext>(
          reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")))) {
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4))))
      return;
  }
  using SetAware = BOOL(WINAPI*)();
  if (const auto setAware = reinterpret_cast<SetAware>(
          reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")))) {
    setAware();
  }
}

class Win32Platform : public Platform {
 public:
  Win32Platform() {
    becomeDpiAware();
    timeBeginPeriod(1);
  }
  ~Win32Platform() override { timeEndPeriod(1); }
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  std::unique_ptr<PlatformWindow> openWindow(int width, int height,
                                             const std::string& title) override {
    return openWin32Window(width, height, title);
  }

  void showErrorBox(const std::string& caption, const std::string& text) override {
    MessageBoxW(nullptr, wideFromUtf8(text).c_str(), wideFromUtf8(caption).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TASKMODAL);
  }

  // The desktop's DPI over the 96 that Windows counts as a scale of 1.
  double desktopScale() override {
    const HDC screen = GetDC(nullptr);
    if (screen == nullptr)
      return 1;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi / 96.0 : 1;
  }
};

}  // namespace

std::unique_ptr<Platform> makeDefaultPlatform() {
  return std::make_unique<Win32Platform>();
}

}  // namespace kit
