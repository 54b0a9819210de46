#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>

#include "ui/tray_add_retry.h"
#include "ui/tray_state.h"
#include "win/application_win.h"
#include "win/window_win.h"

namespace ui {

class SkinPopupMenu;

// The program's icon in the notification area, with a hidden window of its own
// that no modal box ever disables. It hides the program in the tray and
// brings it back.
class TrayIcon final : public win::Window, public win::MinimizeListener {
 public:
  TrayIcon() = default;
  ~TrayIcon() override;

  void setHint(std::wstring hint) { hint_ = std::move(hint); }
  // Shows the hint as it is now.
  void updateTip();
  void setIcon(HICON icon) { icon_ = icon; }
  SkinPopupMenu* menu = nullptr;
  // The form shown and hidden with the program; the menu opens on its monitor.
  HWND form = nullptr;

  // Called once every component of the form exists.
  void loaded();
  // Every minimise command of the form.
  void minimizeToTrayCommand();
  // The application was minimised (its taskbar button, for instance).
  void applicationMinimized() override;
  // Left double click on the icon.
  void restoreFromTray();
  // The form was made visible by some other road ("显示窗口").
  void formShown();
  // The application came back from its taskbar button.
  void applicationRestored() override;

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void addIcon();
  void removeIcon();
  // Opens the popup menu at a screen point; `restoreFocus` gets the
  // foreground back when it is dismissed by Escape.
  void openMenu(POINT at, HWND restoreFocus = nullptr);
  void onNotice(UINT notice, WPARAM wParam);
  void hideInTray();
  NOTIFYICONDATAW iconData(UINT flags) const;

  std::wstring hint_;
  HICON icon_ = nullptr;
  bool added_ = false;
  bool selectedByMouse_ = false;  // the left release that the next NIN_SELECT follows
  TrayAddRetry retry_;
  TrayState state_;
};

}  // namespace ui
