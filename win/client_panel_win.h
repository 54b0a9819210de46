#pragma once

#include <windows.h>

#include <functional>

#include "win/window_win.h"

namespace win {

// The client area inside a form drawn without the platform's frame: a child
// window holding the form's controls; it passes their notifications on to
// the form.
class ClientPanel final : public Window {
 public:
  using Background = std::function<void(HDC dc, const RECT& area)>;

  ~ClientPanel() override { destroy(); }

  bool create(const wchar_t* windowClass, HWND form, const RECT& bounds);
  // Without one the panel is the system's button face.
  void setBackground(Background background) { background_ = std::move(background); }
  // The client background under a rectangle of the panel, e.g. beneath a label.
  void paintBackground(HDC dc, const RECT& area) const;

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  Background background_;
};

}  // namespace win
