#pragma once

#include <windows.h>

#include "win/lifecycle.h"
#include "win/window_win.h"

namespace win {

// A top-level window of the program, owned by the application window, that
// takes part in the close protocol.
class Form : public Window, public Closable {
 public:
  enum class State { Normal, Minimized, Maximized };

  // Makes the form visible and brings it to the front.
  void show();
  // Every close of the form: close query, then hide or terminate.
  void close();
  void hideWindow() override;
  void sessionEndingUnasked() override {}
  bool visible() const { return hwnd() != nullptr && IsWindowVisible(hwnd()); }
  // Takes effect the first time the form is shown.
  void setWindowState(State state) { state_ = state; }

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void paintClientBackground(HDC dc, const RECT& area) const;
  void placeAtFirstShow();
  void applyStateAtFirstShow();
  void onActivate(bool active);

  State state_ = State::Normal;
  bool placed_ = false;
  bool shownOnce_ = false;
  bool activatedOnce_ = false;
  HWND lastFocus_ = nullptr;
};

}  // namespace win
