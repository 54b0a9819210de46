#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <span>

#include "ui/frame_metrics.h"
#include "ui/skin_button_win.h"
#include "ui/skin_form_model.h"
#include "win/handles_win.h"

namespace ui {

// Draws the skinned form's frame, title text, title-bar buttons and client
// background.
class FramePainter {
 public:
  virtual FrameMetrics metrics() const = 0;
  // No window with this frame is narrower: the skin's window picture.
  virtual int minWindowWidth() const = 0;
  // Where the offered title-bar buttons go (by TitleButton), and the title
  // text's space between them; window coordinates.
  virtual std::array<std::optional<win::Rect>, 6> titleButtonRects(int windowWidth,
                                                               std::span<const TitleButton> offered) const;
  virtual win::Rect captionRect(int windowWidth, std::span<const TitleButton> offered) const;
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
  win::Font titleFont_;
};

// A small symbol for a frame command, in the given colour: the title-bar
// buttons and the system menu's items use the same.
void drawCommandGlyph(HDC dc, const RECT& box, TitleButton button, bool maximized, COLORREF colour);

}  // namespace ui
