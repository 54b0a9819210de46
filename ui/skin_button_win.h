#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "ui/fade_clock.h"
#include "ui/painters_win.h"
#include "win/geometry.h"

namespace ui {


// A push button: a real BUTTON child window, owner-drawn, that highlights under
// the pointer and with the focus, and clicks at once on Enter.
class SkinButton {
 public:
  SkinButton() = default;
  SkinButton(const SkinButton&) = delete;
  SkinButton& operator=(const SkinButton&) = delete;
  ~SkinButton();

  bool create(HWND parent, int id, const wchar_t* caption, const win::Rect& bounds, HFONT font, bool tabStop = true);
  HWND hwnd() const { return hwnd_; }
  std::wstring caption() const;
  // The parent's WM_DRAWITEM for this button.
  void draw(const DRAWITEMSTRUCT& item, const ButtonPainter& painter);
  ButtonState state(const DRAWITEMSTRUCT& item) const;
  // Draws the face with `paint`, cross-fading between the normal and the
  // highlighted look for fadeMs after a change.
  using FacePaint = std::function<void(HDC, const RECT&, ButtonState)>;
  void drawFading(const DRAWITEMSTRUCT& item, const FacePaint& paint);

  // The skin's effect time; 0 switches looks at once.
  int fadeMs = 0;

  // When set, a left press acts at once instead of starting a click.
  std::function<void()> onPress;

  // A title-bar button: answers the mouse alone, never takes the keyboard
  // focus, and highlights only under the pointer. Set before create().
  bool mouseOnly = false;

 private:
  static LRESULT CALLBACK subclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void unhook(HWND hwnd);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void setHot(bool hot);
  bool pointerInside(LPARAM lParam) const;
  void setPressed(bool pressed);

  void startFade(ButtonState from);
  double fadeProgress() const;

  HWND hwnd_ = nullptr;
  WNDPROC buttonProc_ = nullptr;  // the BUTTON class's own
  HFONT font_ = nullptr;
  bool hot_ = false;
  bool tracking_ = false;  // a mouse-only press is held
  ButtonState shown_ = ButtonState::Normal;
  ButtonState fadeFrom_ = ButtonState::Normal;
  FadeClock fade_;
};

// The look without a skin: a framed face in the system's colours.
class PlainButtonPainter final : public ButtonPainter {
 public:
  void paint(HDC dc, const RECT& bounds, State state, const wchar_t* caption, HFONT font) const override;
};

// The message box's button: a flat frame that changes under the pointer, with
// the focus and while pressed.
class FlatButtonPainter final : public ButtonPainter {
 public:
  void paint(HDC dc, const RECT& bounds, State state, const wchar_t* caption, HFONT font) const override;
};

}  // namespace ui
