#pragma once

#include <windows.h>

#include "ui/window_win.h"

namespace ui {

class FramePainter;

// The client area inside the skinned frame: a child window holding the
// form's controls; it passes their notifications on to the form.
class ClientPanel final : public Window {
 public:
  bool create(HWND form, const RECT& bounds);
  void setPainter(const FramePainter* painter) { painter_ = painter; }
  // The client background under a rectangle of the panel, e.g. beneath a label.
  void paintBackground(HDC dc, const RECT& area) const;

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  const FramePainter* painter_ = nullptr;
};

}  // namespace ui
