#pragma once

#include <windows.h>

namespace ui {

// Owns one handle and releases it with `Release`; moves, never copies.
template <typename T, auto Release>
class Owned {
 public:
  Owned() = default;
  explicit Owned(T handle) : handle_(handle) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = other.handle_;
      other.handle_ = nullptr;
    }
    return *this;
  }
  ~Owned() { reset(); }
  T get() const { return handle_; }
  void reset() {
    if (handle_ != nullptr) Release(handle_);
    handle_ = nullptr;
  }

 private:
  T handle_ = nullptr;
};

inline void deleteGdiObject(HGDIOBJ object) { DeleteObject(object); }
inline void destroyIcon(HICON icon) { DestroyIcon(icon); }

using Font = Owned<HFONT, deleteGdiObject>;
using Brush = Owned<HBRUSH, deleteGdiObject>;
using Bitmap = Owned<HBITMAP, deleteGdiObject>;
using Region = Owned<HRGN, deleteGdiObject>;
// Icons loaded without LR_SHARED.
using IconHandle = Owned<HICON, destroyIcon>;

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

// Paints `parent`'s background under an owner-drawn child, in the parent's
// coordinates, so that patterns line up with the parent's own painting.
template <typename PaintBackground>
void paintUnderChild(const DRAWITEMSTRUCT& item, HWND parent, PaintBackground paint) {
  POINT origin{0, 0};
  MapWindowPoints(item.hwndItem, parent, &origin, 1);
  POINT old;
  SetViewportOrgEx(item.hDC, -origin.x, -origin.y, &old);
  RECT area = item.rcItem;
  OffsetRect(&area, origin.x, origin.y);
  paint(item.hDC, area);
  SetViewportOrgEx(item.hDC, old.x, old.y, nullptr);
}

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

}  // namespace ui
