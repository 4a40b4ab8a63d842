// The board's window on Windows. The client area shows a top-down 32-bit DIB section that
// holds the image last presented, in the image's own 0x00RRGGBB layout; presenting copies
// the changed rectangle into it and blits that, and WM_PAINT blits from it again whenever
// Windows asks, so an exposure needs nothing from the kit. Every wait is a wait on the thread's
// message queue, so the window keeps answering (painting, moving, closing) and an idle wait costs
// no CPU.
#include "kit/win32/windows_api.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>

#include "kit/error.h"
#include "kit/win32/win32_text.h"
#include "kit/win32/win32_window.h"

namespace kit {
namespace {

constexpr wchar_t CLASS_NAME[] = L"QuilloBoardWindow";
constexpr DWORD STYLE = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void registerWindowClass() {
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // The program's own icon (its resource 1) where the .exe has one, as the programs
    // do; the system's plain one otherwise, as in a test program.
    const HINSTANCE program = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(program, MAKEINTRESOURCEW(1));
    if (windowClass.hIcon == nullptr)
      windowClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    windowClass.lpszClassName = CLASS_NAME;
    return RegisterClassExW(&windowClass) != 0;
  }();
  if (!registered)
    raiseError("Cannot open the graphics window: " + systemErrorText(GetLastError()));
}

class Win32Window : public PlatformWindow {
 public:
  Win32Window(int width, int height, const std::string& title) : width_(width), height_(height) {
    registerWindowClass();
    createImage();
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, STYLE, FALSE, 0);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int outerWidth = outer.right - outer.left;
    const int outerHeight = outer.bottom - outer.top;
    const int x = static_cast<int>(work.left) +
                  std::max(0, static_cast<int>(work.right - work.left) - outerWidth) / 2;
    const int y = static_cast<int>(work.top) +
                  std::max(0, static_cast<int>(work.bottom - work.top) - outerHeight) / 2;
    window_ = CreateWindowExW(0, CLASS_NAME, wideFromUtf8(title).c_str(), STYLE, x, y, outerWidth,
                              outerHeight, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (window_ == nullptr) {
      const DWORD code = GetLastError();
      releaseImage();
      raiseError("Cannot open the graphics window: " + systemErrorText(code));
    }
    fitClientArea();
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
    UpdateWindow(window_);
  }

  ~Win32Window() override {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    releaseImage();
  }

  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  void present(const Image& image, const PixelRect& changed) override {
    const int left = std::max(changed.left, 0);
    const int top = std::max(changed.top, 0);
    const int right = std::min({changed.right, image.width(), width_});
    const int bottom = std::min({changed.bottom, image.height(), height_});
    if (right <= left || bottom <= top)
      return;  // the window shows the image already
    for (int y = top; y < bottom; y++) {
      std::memcpy(bits_ + static_cast<std::ptrdiff_t>(y) * width_ + left,
                  image.data() + static_cast<std::ptrdiff_t>(y) * image.width() + left,
                  static_cast<std::size_t>(right - left) * sizeof(std::uint32_t));
    }
    GdiFlush();
    const HDC screen = GetDC(window_);
    if (screen != nullptr) {
      BitBlt(screen, left, top, right - left, bottom - top, memory_, left, top, SRCCOPY);
      ReleaseDC(window_, screen);
    }
  }

  bool resize(int width, int height) override {
    releaseImage();
    width_ = width;
    height_ = height;
    createImage();
    fitClientArea();
    return true;
  }

  void setTitle(const std::string& title) override {
    SetWindowTextW(window_, wideFromUtf8(title).c_str());
  }

  void discardPendingInput() override {
    MSG message;
    while (PeekMessageW(&message, window_, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    while (PeekMessageW(&message, window_, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    std::erase_if(events_, [](const WindowEvent& event) {
      return event.kind != WindowEvent::CLOSE_REQUESTED && event.kind != WindowEvent::EXPOSED;
    });
  }

  // Called by the window procedure.
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC screen = BeginPaint(window_, &paint);
        const RECT& area = paint.rcPaint;
        BitBlt(screen, area.left, area.top, area.right - area.left, area.bottom - area.top, memory_,
               area.left, area.top, SRCCOPY);
        EndPaint(window_, &paint);
        return 0;
      }
      case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel
      case WM_CLOSE:
        events_.push_back({WindowEvent::CLOSE_REQUESTED});
        return 0;  // the window goes with its owner, not here
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP: {
        const bool down =
            message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
        events_.push_back({down ? WindowEvent::MOUSE_PRESSED : WindowEvent::MOUSE_RELEASED,
                           static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
      }
      case WM_KEYDOWN:
        // A key held down repeats with bit 30 set: only the first press counts.
        if ((lParam & (1 << 30)) != 0)
          events_.push_back({WindowEvent::OTHER});
        else
          events_.push_back({WindowEvent::KEY_PRESSED, 0, 0, keyOf(wParam)});
        return 0;
      case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        fitClientArea();
        return 0;
      }
      default:
        return DefWindowProcW(window_, message, wParam, lParam);
    }
  }

  void attach(HWND window) { window_ = window; }

 protected:
  WindowEvent waitEvent(int timeoutMs) override {
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
      dispatchPending();
      if (!events_.empty()) {
        const WindowEvent event = events_.front();
        events_.pop_front();
        return event;
      }
      // Messages that bring no event of ours (painting, pointer motion) wake the wait too;
      // it then goes on for the rest of its time.
      DWORD wait = INFINITE;
      if (timeoutMs >= 0) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
          return {WindowEvent::TIMED_OUT};
        wait = static_cast<DWORD>(left);
      }
      MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
  }

 private:
  void createImage() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;  // top-down rows, as in the image
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    memory_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ = memory_ != nullptr
                  ? CreateDIBSection(memory_, &info, DIB_RGB_COLORS, &bits, nullptr, 0)
                  : nullptr;
    if (bitmap_ == nullptr) {
      const DWORD code = GetLastError();
      if (memory_ != nullptr)
        DeleteDC(memory_);
      raiseError("Cannot make the window's image: " + systemErrorText(code));
    }
    bits_ = static_cast<std::uint32_t*>(bits);
    // White, as a new graphics window is, until the first present.
    std::fill(bits_, bits_ + static_cast<std::ptrdiff_t>(width_) * height_, 0x00ffffffu);
    previousBitmap_ = SelectObject(memory_, bitmap_);
  }

  void releaseImage() {
    SelectObject(memory_, previousBitmap_);
    DeleteObject(bitmap_);
    DeleteDC(memory_);
  }

  // Makes the client area exactly width x height pixels, whatever frame the system (or the
  // DPI of the monitor) gives the window.
  void fitClientArea() {
    for (int attempt = 0; attempt < 3; attempt++) {
      RECT client{};
      RECT outer{};
      GetClientRect(window_, &client);
      GetWindowRect(window_, &outer);
      const int dx = width_ - (client.right - client.left);
      const int dy = height_ - (client.bottom - client.top);
      if (dx == 0 && dy == 0)
        return;
      SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left + dx,
                   outer.bottom - outer.top + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }

  void dispatchPending() {
    MSG message;
    while (events_.empty() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  static Key keyOf(WPARAM virtualKey) {
    switch (virtualKey) {
      case VK_SPACE:
        return Key::SPACE;
      case VK_RIGHT:
        return Key::RIGHT;
      case VK_LEFT:
        return Key::LEFT;
      case VK_OEM_COMMA:
        return Key::COMMA;
      case VK_PRIOR:
        return Key::PAGE_UP;
      case VK_NEXT:
        return Key::PAGE_DOWN;
      case VK_HOME:
        return Key::HOME;
      case VK_END:
        return Key::END;
      case VK_OEM_PERIOD:
      case VK_DECIMAL:
        return Key::PERIOD;
      case VK_ADD:
        return Key::PLUS;
      case VK_OEM_PLUS:
        // The key that bears "=" and "+" on most layouts: "+" with Shift held.
        return (GetKeyState(VK_SHIFT) & 0x8000) != 0 ? Key::PLUS : Key::EQUALS;
      case VK_OEM_MINUS:
      case VK_SUBTRACT:
        return Key::MINUS;
      case '0':
      case VK_NUMPAD0:
        return Key::ZERO;
      case VK_ESCAPE:
        return Key::ESCAPE;
      case 'Q':
        return Key::Q;
      case 'I':
        return Key::I;
      case 'M':
        return Key::M;
      case VK_RETURN:
        return Key::ENTER;
      default:
        return Key::OTHER;
    }
  }

  int width_;
  int height_;
  HWND window_ = nullptr;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previousBitmap_ = nullptr;
  std::uint32_t* bits_ = nullptr;  // the DIB's pixels: what the window shows
  std::deque<WindowEvent> events_;
};

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    auto* owner = static_cast<Win32Window*>(creation->lpCreateParams);
    owner->attach(window);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  }
  auto* owner = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (owner == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  return owner->handle(message, wParam, lParam);
}

}  // namespace

std::unique_ptr<PlatformWindow> openWin32Window(int width, int height, const std::string& title) {
  return std::make_unique<Win32Window>(width, height, title);
}

}  // namespace kit
