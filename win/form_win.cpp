#include "win/form_win.h"

#include "win/application_win.h"
#include "win/geometry.h"

namespace win {

void Form::show() {
  const int command = !shownOnce_ && state_ == State::Minimized ? SW_SHOWMINNOACTIVE : SW_SHOW;
  // Showing the form brings the taskbar button back and both to the front,
  // unless a message box is open: that one stays in front.
  auto& program = application();
  program.restore();
  if (!program.showBehindModal(hwnd())) {
    ShowWindow(hwnd(), command);
    SetForegroundWindow(hwnd());
  }
}

void Form::applyStateAtFirstShow() {
  if (shownOnce_) return;
  shownOnce_ = true;
  // However the first show comes (a show command, the tray, another
  // program); the frame maximises in its own way, not the platform's.
  if (state_ == State::Maximized) SendMessageW(hwnd(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
}

void Form::close() { application().lifecycle().closeForm(*this); }

void Form::hideWindow() { ShowWindow(hwnd(), SW_HIDE); }

void Form::paintClientBackground(HDC dc, const RECT& area) const {
  FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
}

void Form::placeAtFirstShow() {
  if (placed_) return;
  placed_ = true;
  RECT window;
  GetWindowRect(hwnd(), &window);
  const Rect desktop{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                     GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                     GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  const auto at = centredIn(desktop, window.right - window.left, window.bottom - window.top);
  SetWindowPos(hwnd(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::onActivate(bool active) {
  if (!active) {
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(hwnd(), focus)) lastFocus_ = focus;
    return;
  }
  if (!activatedOnce_ || lastFocus_ == nullptr || !IsWindow(lastFocus_)) {
    activatedOnce_ = true;
    // The first control in tab order takes the focus at the first activation.
    if (HWND first = GetNextDlgTabItem(hwnd(), nullptr, FALSE)) SetFocus(first);
    return;
  }
  SetFocus(lastFocus_);
}

LRESULT Form::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      close();
      return 0;
    case WM_QUERYENDSESSION:
      return application().lifecycle().queryEndSession(*this) ? TRUE : FALSE;
    case WM_SHOWWINDOW:
      // However it is shown, from the tray or from outside.
      if (wParam) placeAtFirstShow();
      break;
    case WM_WINDOWPOSCHANGED:
      if (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) {
        application().syncTaskbarButton();
      }
      if (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW) applyStateAtFirstShow();
      break;
    case WM_ACTIVATE:
      onActivate(LOWORD(wParam) != WA_INACTIVE);
      return 0;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(hwnd(), &client);
      paintClientBackground(reinterpret_cast<HDC>(wParam), client);
      return TRUE;
    }
    default:
      break;
  }
  return Window::handleMessage(message, wParam, lParam);
}

}  // namespace win
