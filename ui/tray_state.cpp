#include "ui/tray_state.h"

namespace ui {

TrayState transition(TrayState state, TrayEvent event) {
  switch (event) {
    case TrayEvent::MinimiseCommand:
      // Every minimise command goes to the tray.
      state.minimizeToTray = true;
      if (state.presence != Presence::InTray) state.presence = Presence::InTray;
      break;
    case TrayEvent::ApplicationMinimised:
      if (state.presence == Presence::Shown) {
        state.presence = state.minimizeToTray ? Presence::InTray : Presence::MinimisedToTaskbar;
      }
      break;
    case TrayEvent::IconDoubleClick:
      state.minimizeToTray = false;
      state.presence = Presence::Shown;
      break;
    case TrayEvent::ShowWindowItem:
      // Showing restores the application too, from the taskbar as from the tray.
      state.presence = Presence::Shown;
      break;
    case TrayEvent::TaskbarButtonClick:
      if (state.presence == Presence::MinimisedToTaskbar) state.presence = Presence::Shown;
      break;
  }
  return state;
}

}  // namespace ui
