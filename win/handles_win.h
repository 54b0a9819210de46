#pragma once

#include <windows.h>

// Every owner of a system handle, GDI object or DC the program holds: each
// releases what it owns when it goes, and moves but never copies.

namespace win {

// Which values mean "no handle": most kinds have only null; kernel handles
// also have INVALID_HANDLE_VALUE, which some functions return on failure.
struct NullIsEmpty {
  template <typename T>
  static bool empty(T handle) {
    return handle == nullptr;
  }
};
struct NullOrInvalidIsEmpty {
  static bool empty(HANDLE handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }
};

// Owns one handle and releases it with `Release`; moves, never copies.
template <typename T, auto Release, typename Emptiness = NullIsEmpty>
class Owned {
 public:
  Owned() = default;
  explicit Owned(T handle) : handle_(handle) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      reset(other.handle_);
      other.handle_ = nullptr;
    }
    return *this;
  }
  ~Owned() { reset(); }
  T get() const { return handle_; }
  bool valid() const { return !Emptiness::empty(handle_); }
  void reset(T handle = nullptr) {
    if (valid()) Release(handle_);
    handle_ = handle;
  }

 private:
  T handle_ = nullptr;
};

inline void deleteGdiObject(HGDIOBJ object) { DeleteObject(object); }
inline void destroyIcon(HICON icon) { DestroyIcon(icon); }
inline void closeRegistryKey(HKEY key) { RegCloseKey(key); }
inline void freeLibrary(HMODULE module) { FreeLibrary(module); }
inline void closeHandle(HANDLE handle) { CloseHandle(handle); }

using Font = Owned<HFONT, deleteGdiObject>;
using Bitmap = Owned<HBITMAP, deleteGdiObject>;
using Region = Owned<HRGN, deleteGdiObject>;
// Icons loaded without LR_SHARED.
using IconHandle = Owned<HICON, destroyIcon>;
using RegistryKey = Owned<HKEY, closeRegistryKey>;
using Library = Owned<HMODULE, freeLibrary>;
using KernelHandle = Owned<HANDLE, closeHandle, NullOrInvalidIsEmpty>;

// Selects an object into a DC for one scope.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  ~Selection() { SelectObject(dc_, old_); }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// BeginPaint and EndPaint around one WM_PAINT.
class PaintScope {
 public:
  explicit PaintScope(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &paint_)) {}
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  ~PaintScope() { EndPaint(hwnd_, &paint_); }
  HDC dc() const { return dc_; }
  RECT client() const {
    RECT r;
    GetClientRect(hwnd_, &r);
    return r;
  }

 private:
  HWND hwnd_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// A memory DC compatible with `dc` (the screen for none), for one scope.
class MemoryDC {
 public:
  explicit MemoryDC(HDC dc) : dc_(CreateCompatibleDC(dc)) {}
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  ~MemoryDC() {
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// A window's DC for one scope.
class WindowDC {
 public:
  explicit WindowDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  ~WindowDC() { ReleaseDC(hwnd_, dc_); }
  HDC get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

}  // namespace win
