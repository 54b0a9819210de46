#include "win/client_panel_win.h"

namespace win {

bool ClientPanel::create(const wchar_t* windowClass, HWND form, const RECT& bounds) {
  return Window::create({windowClass}, WS_EX_CONTROLPARENT, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                        bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, form);
}

void ClientPanel::paintBackground(HDC dc, const RECT& area) const {
  if (background_) {
    background_(dc, area);
  } else {
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
  }
}

LRESULT ClientPanel::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_DRAWITEM:
      return SendMessageW(GetParent(hwnd()), message, wParam, lParam);
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(hwnd(), &client);
      paintBackground(reinterpret_cast<HDC>(wParam), client);
      return TRUE;
    }
    default:
      return Window::handleMessage(message, wParam, lParam);
  }
}

}  // namespace win
