#pragma once

namespace ui {

// Where the main window is, as the tray sees it.
enum class Presence { InTray, Shown, MinimisedToTaskbar };

enum class TrayEvent {
  MinimiseCommand,       // any minimise command of the main window
  ApplicationMinimised,  // minimised some other way, e.g. its taskbar button
  IconDoubleClick,       // restore from the tray
  ShowWindowItem,        // "显示窗口"
  TaskbarButtonClick,    // the application restored from its taskbar button
};

struct TrayState {
  Presence presence = Presence::InTray;
  bool minimizeToTray = true;  // the state after start

  friend bool operator==(const TrayState&, const TrayState&) = default;
};

TrayState transition(TrayState state, TrayEvent event);

}  // namespace ui
