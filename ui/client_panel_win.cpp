#include "ui/client_panel_win.h"

#include "ui/frame_painter_win.h"

namespace ui {
namespace {

constexpr const wchar_t* kWindowClass = L"TFrmProxyClient";

}  // namespace

bool ClientPanel::create(HWND form, const RECT& bounds) {
  return Window::create({kWindowClass}, WS_EX_CONTROLPARENT, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                        bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, form);
}

void ClientPanel::paintBackground(HDC dc, const RECT& area) const {
  if (painter_ != nullptr) {
    painter_->paintClient(dc, area);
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

}  // namespace ui
