#pragma once

#include <windows.h>

#include "ui/painters_win.h"
#include "win/handles_win.h"

namespace ui {

// The look without a skin: system colours, the title in 宋体 bold.
class PlainFramePainter final : public FramePainter {
 public:
  PlainFramePainter();
  FrameMetrics metrics() const override { return {}; }
  int minWindowWidth() const override { return 0; }
  void paintFrame(HDC dc, const RECT& window, const RECT& caption, const wchar_t* title,
                  double active) const override;
  void paintTitleButton(HDC dc, const RECT& bounds, TitleButton button, bool maximized,
                        ButtonPainter::State state) const override;
  void paintClient(HDC dc, const RECT& area) const override;

 private:
  win::Font titleFont_;
};

// A small symbol for a frame command, in the given colour: the title-bar
// buttons and the system menu's items use the same.
void drawCommandGlyph(HDC dc, const RECT& box, TitleButton button, bool maximized, COLORREF colour);

}  // namespace ui
