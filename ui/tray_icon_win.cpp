#include "ui/tray_icon_win.h"

#include <algorithm>

#include "app/application_win.h"
#include "ui/tray_tip.h"

namespace ui {
namespace {

constexpr const wchar_t* kWindowClass = L"QuenvarTrayIcon";
constexpr UINT kIconId = 1;
constexpr UINT kCallbackMessage = WM_APP + 1;

UINT taskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

}  // namespace

TrayIcon::~TrayIcon() {
  removeIcon();
  destroy();
}

void TrayIcon::loaded() {
  taskbarCreatedMessage();
  // A hidden top-level window: broadcasts reach it and modal boxes pass it by.
  create({kWindowClass}, WS_EX_TOOLWINDOW, L"", WS_POPUP, 0, 0, 0, 0, nullptr);
  if (MinimizedOnStart) {
    MinimizeToTray = true;
    app::application().setShowMainForm(false);
    app::application().hideTaskbarButton();
  }
  addIcon();
}

NOTIFYICONDATAW TrayIcon::iconData(UINT flags) const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = hwnd();
  data.uID = kIconId;
  data.uFlags = flags;
  data.uCallbackMessage = kCallbackMessage;
  data.hIcon = icon_;
  const std::wstring_view tip = cutTip(hint_, std::min<std::size_t>(kTipLimit, std::size(data.szTip) - 1));
  std::copy(tip.begin(), tip.end(), data.szTip);
  return data;
}

void TrayIcon::addIcon() {
  if (hwnd() == nullptr) return;
  NOTIFYICONDATAW data = iconData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
  added_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

void TrayIcon::removeIcon() {
  if (!added_) return;
  NOTIFYICONDATAW data = iconData(0);
  Shell_NotifyIconW(NIM_DELETE, &data);
  added_ = false;
}

LRESULT TrayIcon::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == taskbarCreatedMessage() && message != 0) {
    // The shell's notification area was made anew: our icon is gone from it.
    added_ = false;
    addIcon();
    return 0;
  }
  return Window::handleMessage(message, wParam, lParam);
}

}  // namespace ui
