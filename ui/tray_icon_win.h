#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "ui/window_win.h"

namespace ui {

// The program's icon in the notification area, with a hidden window of its own
// that no modal box ever disables.
class TrayIcon final : public Window {
 public:
  TrayIcon() = default;
  ~TrayIcon() override;

  // Any component's spare integer; the relay controller keeps its flag here.
  int Tag = 0;

  void setHint(std::wstring hint) { hint_ = std::move(hint); }
  void setIcon(HICON icon) { icon_ = icon; }
  bool MinimizedOnStart = false;
  bool MinimizeToTray = false;

  // Called once every component of the form exists.
  void loaded();

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void addIcon();
  void removeIcon();
  NOTIFYICONDATAW iconData(UINT flags) const;

  std::wstring hint_;
  HICON icon_ = nullptr;
  bool added_ = false;
};

}  // namespace ui
