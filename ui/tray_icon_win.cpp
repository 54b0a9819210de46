#include "ui/tray_icon_win.h"

#include <algorithm>

#include "resources/window_classes.h"
#include "resources/window_messages.h"
#include "ui/skin_popup_menu_win.h"
#include "ui/tray_tip.h"
#include "win/application_win.h"

namespace ui {
namespace {

constexpr UINT kIconId = 1;
constexpr UINT kCallbackMessage = window_messages::kTrayCallback;
constexpr UINT_PTR kRetryAddTimer = timer_ids::kTrayAddRetry;
// With NOTIFYICON_VERSION_4 the shell shows the standard tip only when asked
// to, with every add and change of it.
constexpr UINT kTipFlags = NIF_TIP | NIF_SHOWTIP;

UINT taskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(window_messages::kTaskbarCreated);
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
  // Run elevated, the program would not hear the broadcast of a shell with
  // fewer rights without letting the message through.
  if (hwnd() != nullptr) ChangeWindowMessageFilterEx(hwnd(), taskbarCreatedMessage(), MSGFLT_ALLOW, nullptr);
  // The program starts minimised to the tray.
  state_ = TrayState{Presence::InTray, true};
  win::application().setShowMainForm(false);
  win::application().hideTaskbarButton();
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
  NOTIFYICONDATAW data = iconData(NIF_MESSAGE | NIF_ICON | kTipFlags);
  // An add refused because the icon is still there leaves it ours to delete.
  added_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE || Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
  if (!added_) {
    // The shell is not ready yet (a start at log-on): try again later.
    SetTimer(hwnd(), kRetryAddTimer, retry_.failed(), nullptr);
    return;
  }
  KillTimer(hwnd(), kRetryAddTimer);
  retry_.succeeded();
  // The keyboard's notices: NIN_KEYSELECT, and WM_CONTEXTMENU with the icon's place.
  data.uVersion = NOTIFYICON_VERSION_4;
  Shell_NotifyIconW(NIM_SETVERSION, &data);
}

void TrayIcon::updateTip() {
  if (!added_) return;
  NOTIFYICONDATAW data = iconData(kTipFlags);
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
  if (form != nullptr) ShowWindow(form, SW_HIDE);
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
  if (form != nullptr && !application.showBehindModal(form)) {
    if (IsIconic(form)) ShowWindow(form, SW_RESTORE);
    ShowWindow(form, SW_SHOW);
    SetForegroundWindow(form);
  }
}

void TrayIcon::formShown() { state_ = transition(state_, TrayEvent::ShowWindowItem); }

void TrayIcon::applicationRestored() { state_ = transition(state_, TrayEvent::TaskbarButtonClick); }

void TrayIcon::openMenu(POINT at, HWND restoreFocus) {
  if (menu == nullptr) return;
  // What is already queued (a deactivation, a click that closes the menu
  // still open) belongs before this press: handled after the new menu is
  // up, it would close that menu at once.
  handlePendingMessages();
  // The menu takes the keyboard and closes when the user turns elsewhere. An
  // open box stays the active window, in front of the main window.
  HWND front = win::application().modalBox();
  if (front == nullptr) front = form;
  if (front != nullptr) SetForegroundWindow(front);
  menu->onCancel = nullptr;
  if (restoreFocus != nullptr) {
    // Escape gives the keyboard back to where it was, the notification area
    // and the icon in it.
    menu->onCancel = [this, restoreFocus] {
      if (IsWindow(restoreFocus)) SetForegroundWindow(restoreFocus);
      NOTIFYICONDATAW data = iconData(0);
      Shell_NotifyIconW(NIM_SETFOCUS, &data);
    };
  }
  menu->popup(at.x, at.y, form);
}

void TrayIcon::onNotice(UINT notice, WPARAM wParam) {
  const bool menuOpen = menu != nullptr && menu->isOpen();
  switch (notice) {
    case WM_RBUTTONDOWN: {
      POINT cursor;
      GetCursorPos(&cursor);
      openMenu(cursor);
      break;
    }
    case WM_RBUTTONDBLCLK:
    case WM_CONTEXTMENU:
      // The second press of a double click, or the notice that follows a
      // right click, leaves the menu the press opened as it is. Shift+F10 or
      // the menu key on the icon opens it at the icon.
      if (!menuOpen) {
        const HWND before = GetForegroundWindow();
        openMenu({static_cast<short>(LOWORD(wParam)), static_cast<short>(HIWORD(wParam))}, before);
      }
      break;
    case WM_LBUTTONDBLCLK:
      restoreFromTray();
      break;
    case WM_LBUTTONUP:
      selectedByMouse_ = true;
      break;
    case NIN_SELECT:
      // After a left click this is the click's; without one, the keyboard's Enter.
      if (!selectedByMouse_) restoreFromTray();
      selectedByMouse_ = false;
      break;
    case NIN_KEYSELECT:
      restoreFromTray();
      break;
    default:
      break;
  }
}

LRESULT TrayIcon::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kCallbackMessage) {
    onNotice(LOWORD(lParam), wParam);
    return 0;
  }
  if (message == WM_TIMER && wParam == kRetryAddTimer) {
    KillTimer(hwnd(), kRetryAddTimer);
    if (!added_) addIcon();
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
