#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <vector>

#include "ui/fade_clock.h"
#include "ui/frame_painter_win.h"
#include "ui/skin_button_win.h"
#include "ui/skin_form_model.h"
#include "ui/skin_popup_menu_win.h"
#include "win/handles_win.h"

namespace win {
class ClientPanel;
class Form;
}  // namespace win

namespace ui {

class TrayIcon;

// The skinned frame of a form: the frame and title bar drawn by a painter,
// the title-bar buttons as real child windows, the system menu, roll-up,
// maximise, and the minimise commands that send the form to the tray.
class SkinForm {
 public:
  SkinForm() = default;
  SkinForm(const SkinForm&) = delete;
  SkinForm& operator=(const SkinForm&) = delete;

  // Every minimise command goes here when set.
  TrayIcon* trayIcon = nullptr;

  void setPainters(const FramePainter* frame, const MenuPainter* menu);
  const FramePainter& painter() const { return painter_ != nullptr ? *painter_ : plain_; }
  // The window size for a client area of the given size.
  SIZE windowSize(int clientWidth, int clientHeight) const;
  // Puts the title-bar buttons on `form` around its client panel.
  void attach(win::Form& form, win::ClientPanel& panel);
  // Sees each of the form's messages first; true when it handled one.
  bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void execute(FrameCommand command, bool fromMenu = false);
  ShapeState shapeState() const { return shape_ ? shape_->state() : ShapeState{}; }

 private:
  struct TitleBarButton {
    TitleButton kind;
    std::unique_ptr<SkinButton> button;
  };

  HWND hwnd() const;
  RECT captionArea() const;
  void layout();
  void applyShape();
  void showPanel(bool show);
  void adoptPlatformMaximize();
  void paint(HDC dc) const;
  double activeness() const;
  void invalidateTitle();
  void openSystemMenu(int x, int y);
  FrameCommand commandOf(TitleButton kind) const;
  const TitleBarButton* buttonById(int id) const;

  win::Form* form_ = nullptr;
  win::ClientPanel* panel_ = nullptr;
  const FramePainter* painter_ = nullptr;
  const MenuPainter* menuPainter_ = nullptr;
  PlainFramePainter plain_;
  std::vector<TitleBarButton> buttons_;
  std::optional<WindowShape> shape_;
  SkinPopupMenu systemMenu_;
  std::vector<MenuItem> systemMenuItems_;
  HWND panelFocus_ = nullptr;  // the control that had the focus when the panel was hidden
  bool active_ = false;
  double fadeFrom_ = 0.0;
  FadeClock captionFade_;
};

}  // namespace ui
