#pragma once

#include <windows.h>

#include <string>

#include "win/geometry.h"

// Small questions to the system that several windows ask.
namespace win {

// The DPI the program runs at (one for all monitors: the program is system-DPI aware).
int systemDpi();

// The full path of the program's own file.
std::wstring exePath();

// A system DLL from the system folder only, never from beside the program.
HMODULE loadSystemLibrary(const wchar_t* name);

// A function looked up by name at run time; null when it or its DLL is missing.
template <typename Fn>
Fn lateBound(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : nullptr;
}

inline Rect toRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

struct MonitorAreas {
  Rect work;
  Rect monitor;
};
// The monitor nearest to `hwnd` (the primary one for no window).
MonitorAreas monitorNear(HWND hwnd);
MonitorAreas monitorOf(HMONITOR monitor);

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

// A font by the platform's height rule (negative: character height).
HFONT createFont(int height, const wchar_t* face, int weight = FW_NORMAL, BYTE charset = DEFAULT_CHARSET,
                 bool italic = false);

}  // namespace win
