#include "win/window_win.h"

namespace win {

HINSTANCE moduleInstance() { return GetModuleHandleW(nullptr); }

Window::~Window() { destroy(); }

void Window::destroy() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

bool Window::create(const ClassSpec& cls, DWORD exStyle, const wchar_t* text, DWORD style, int x, int y, int width,
                    int height, HWND parent) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (!GetClassInfoExW(moduleInstance(), cls.name, &wc)) {
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof wc;
    wc.style = cls.style;
    wc.lpfnWndProc = &Window::procedure;
    wc.hInstance = moduleInstance();
    wc.hIcon = cls.icon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = cls.background;
    wc.lpszClassName = cls.name;
    if (!RegisterClassExW(&wc)) return false;
  }
  return CreateWindowExW(exStyle, cls.name, text, style, x, y, width, height, parent, nullptr, moduleInstance(),
                         this) != nullptr;
}

LRESULT Window::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK Window::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return self->handleMessage(message, wParam, lParam);
}

}  // namespace win
