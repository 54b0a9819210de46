#include "ui/tray_icon_win.h"

#include <algorithm>

#include "resources/window_classes.h"
#include "ui/skin_popup_menu_win.h"
#include "ui/tray_tip.h"
#include "win/application_win.h"

namespace ui {
namespace {

constexpr UINT kIconId = 1;
constexpr UINT kCallbackMessage = WM_APP + 1;

UINT taskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

void handlePendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (msg.message == WM_QUIT) return;
    win::application().handleMessage();
  }
}

}  // namespace

TrayIcon::~TrayIcon() {
  removeIcon();
  destroy();
}

void TrayIcon::loaded() {
  taskbarCreatedMessage();
  // A hidden top-level window: broadcasts reach it and modal boxes pass it by.
  create({window_classes::kTrayIcon, CS_DBLCLKS}, WS_EX_TOOLWINDOW, L"", WS_POPUP, 0, 0, 0, 0, nullptr);
  if (MinimizedOnStart) {
    state_ = TrayState{Presence::InTray, true};
    win::application().setShowMainForm(false);
    win::application().hideTaskbarButton();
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
  // An add refused because the icon is still there leaves it ours to delete.
  added_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE || Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void TrayIcon::updateTip() {
  if (!added_) return;
  NOTIFYICONDATAW data = iconData(NIF_TIP);
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::removeIcon() {
  if (hwnd() == nullptr) return;
  NOTIFYICONDATAW data = iconData(0);
  Shell_NotifyIconW(NIM_DELETE, &data);
  added_ = false;
}

void TrayIcon::hideInTray() {
  SkinPopupMenu::closeOpen();
  if (Form != nullptr) ShowWindow(Form, SW_HIDE);
  win::application().hideTaskbarButton();
  if (!added_) addIcon();
}

void TrayIcon::minimizeToTrayCommand() {
  state_ = transition(state_, TrayEvent::MinimiseCommand);
  win::application().minimize();
}

void TrayIcon::applicationMinimized() {
  state_ = transition(state_, TrayEvent::ApplicationMinimised);
  if (state_.presence == Presence::InTray) hideInTray();
}

void TrayIcon::restoreFromTray() {
  state_ = transition(state_, TrayEvent::IconDoubleClick);
  auto& application = win::application();
  application.restore();
  if (Form != nullptr && !application.showBehindModal(Form)) {
    if (IsIconic(Form)) ShowWindow(Form, SW_RESTORE);
    ShowWindow(Form, SW_SHOW);
    SetForegroundWindow(Form);
  }
}

void TrayIcon::formShown() { state_ = transition(state_, TrayEvent::ShowWindowItem); }

void TrayIcon::applicationRestored() { state_ = transition(state_, TrayEvent::TaskbarButtonClick); }

void TrayIcon::openMenu() {
  if (PopupMenu == nullptr) return;
  // What is already queued (a deactivation, a click that closes the menu
  // still open) belongs before this press: handled after the new menu is
  // up, it would close that menu at once.
  handlePendingMessages();
  // The menu takes the keyboard and closes when the user turns elsewhere. An
  // open box stays the active window, in front of the main window.
  HWND front = win::application().modalBox();
  if (front == nullptr) front = Form;
  if (front != nullptr) SetForegroundWindow(front);
  POINT cursor;
  GetCursorPos(&cursor);
  PopupMenu->popup(cursor.x, cursor.y, Form);
}

LRESULT TrayIcon::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kCallbackMessage) {
    switch (LOWORD(lParam)) {
      case WM_RBUTTONDOWN:
      case WM_RBUTTONDBLCLK:  // a quick second press is a press too
        openMenu();
        break;
      case WM_LBUTTONDBLCLK:
        restoreFromTray();
        break;
      default:
        break;
    }
    return 0;
  }
  if (message == taskbarCreatedMessage() && message != 0) {
    // The shell's notification area was made anew: our icon is normally gone
    // from it, though the broadcast may also come while it is still there.
    addIcon();
    return 0;
  }
  return win::Window::handleMessage(message, wParam, lParam);
}

}  // namespace ui
