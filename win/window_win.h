#pragma once

#include <windows.h>

namespace win {

// Base of every window class of ours: the object is attached to its window at
// WM_NCCREATE and detached at WM_NCDESTROY, and owns the window it created.
// Every subclass calls destroy() in its own destructor: by the time this
// base's destructor runs the subclass is gone, and messages sent while the
// window is destroyed would reach a half-destroyed object.
class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  HWND hwnd() const { return hwnd_; }

 protected:
  struct ClassSpec {
    const wchar_t* name;
    UINT style = 0;
    HICON icon = nullptr;
    HBRUSH background = nullptr;
  };
  // Registers the class once per process, then creates the window.
  bool create(const ClassSpec& cls, DWORD exStyle, const wchar_t* text, DWORD style, int x, int y, int width,
              int height, HWND parent);
  void destroy();

  virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND hwnd_ = nullptr;
};

HINSTANCE moduleInstance();

}  // namespace win
