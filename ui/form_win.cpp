#include "ui/form_win.h"

#include "app/application_win.h"

namespace ui {

void Form::show() {
  int command = SW_SHOW;
  if (!shownOnce_) {
    shownOnce_ = true;
    if (state_ == State::Maximized) command = SW_SHOWMAXIMIZED;
    if (state_ == State::Minimized) command = SW_SHOWMINNOACTIVE;
  }
  ShowWindow(hwnd(), command);
  app::application().syncTaskbarButton();
  SetForegroundWindow(hwnd());
}

void Form::close() { app::application().lifecycle().closeForm(*this); }

void Form::hideWindow() {
  ShowWindow(hwnd(), SW_HIDE);
  app::application().syncTaskbarButton();
}

LRESULT Form::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      close();
      return 0;
    case WM_QUERYENDSESSION:
      return app::application().lifecycle().queryEndSession(*this) ? TRUE : FALSE;
    default:
      return Window::handleMessage(message, wParam, lParam);
  }
}

}  // namespace ui
