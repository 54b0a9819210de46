#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <span>

#include "ui/gdi_win.h"
#include "ui/skin_button_win.h"
#include "ui/skin_form_model.h"

namespace ui {

// The frame's measures: the title bar above the client area, the borders
// around it.
struct FrameMetrics {
  int title = 30;
  int side = 7;
  int bottom = 7;
  int buttonSize = 18;
  int buttonTop = 6;
  int buttonGap = 1;
  int rightMargin = 7;
  int leftMargin = 7;
};

// Draws the skinned form's frame, title text, title-bar buttons and client
// background.
class FramePainter {
 public:
  virtual FrameMetrics metrics() const = 0;
  // No window with this frame is narrower: the skin's window picture.
  virtual int minWindowWidth() const = 0;
  // Where the offered title-bar buttons go (by TitleButton), and the title
  // text's space between them; window coordinates.
  virtual std::array<std::optional<Rect>, 6> titleButtonRects(int windowWidth,
                                                               std::span<const TitleButton> offered) const;
  virtual Rect captionRect(int windowWidth, std::span<const TitleButton> offered) const;
  // The window's shape; none for a plain rectangle.
  virtual HRGN windowRegion(int width, int height) const;
  // How long the title-bar buttons fade between looks.
  virtual int fadeMs() const { return 0; }
  // How long the title text fades between its active and inactive colours.
  virtual int captionFadeMs() const { return 0; }
  // `active` runs from 0 (inactive look) to 1 (active look); between the two
  // while the title fades.
  virtual void paintFrame(HDC dc, const RECT& window, const RECT& caption, const wchar_t* title,
                          double active) const = 0;
  virtual void paintTitleButton(HDC dc, const RECT& bounds, TitleButton button, bool maximized,
                                ButtonPainter::State state) const = 0;
  virtual void paintClient(HDC dc, const RECT& area) const = 0;

 protected:
  ~FramePainter() = default;
};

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
  Font titleFont_;
};

// A small symbol for a frame command, in the given colour: the title-bar
// buttons and the system menu's items use the same.
void drawCommandGlyph(HDC dc, const RECT& box, TitleButton button, bool maximized, COLORREF colour);

}  // namespace ui
