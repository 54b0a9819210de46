#pragma once

#include <windows.h>

#include <span>

#include "ui/frame_metrics.h"
#include "ui/menu_model.h"
#include "ui/skin_form_model.h"

// What a look must draw: the interfaces that the plain look and the skin
// implement, apart from the widgets that use them.
namespace ui {

enum class ButtonState { Normal, Highlighted, Pressed, Disabled };

// Draws a button's face in one of its states.
class ButtonPainter {
 public:
  using State = ButtonState;
  virtual void paint(HDC dc, const RECT& bounds, State state, const wchar_t* caption, HFONT font) const = 0;
  // How long a button fades between its normal and highlighted looks.
  virtual int fadeMs() const { return 0; }

 protected:
  ~ButtonPainter() = default;
};

// Draws a popup menu's frame and items.
class MenuPainter {
 public:
  virtual MenuMetrics metrics() const = 0;
  virtual HFONT font() const = 0;
  virtual void paintFrame(HDC dc, const RECT& bounds) const = 0;
  virtual void paintItem(HDC dc, const RECT& bounds, const MenuEntry& entry, int glyph, bool highlighted) const = 0;

 protected:
  ~MenuPainter() = default;
};

// An item's command symbol at its left: `glyph` is a TitleButton plus one,
// negative for the restore symbol.
void drawMenuGlyph(HDC dc, const RECT& item, int glyph, COLORREF colour);

// Draws the skinned form's frame, title text, title-bar buttons and client
// background.
class FramePainter {
 public:
  virtual FrameMetrics metrics() const = 0;
  // No window with this frame is narrower: the skin's window picture.
  virtual int minWindowWidth() const = 0;
  // Where the offered title-bar buttons go (by TitleButton), and the title
  // text's space between them; window coordinates.
  virtual TitleButtonRects titleButtonRects(int windowWidth, std::span<const TitleButton> offered) const;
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

}  // namespace ui
