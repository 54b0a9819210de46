#pragma once

#include "ui/frame_painter_win.h"
#include "ui/skin.h"
#include "ui/skin_button_win.h"
#include "ui/skin_popup_menu_win.h"

namespace ui {

class SkinPictures;

class SkinFramePainter final : public FramePainter {
 public:
  SkinFramePainter(const Skin& skin, const SkinPictures& pictures);
  FrameMetrics metrics() const override;
  int minWindowWidth() const override;
  std::array<std::optional<Rect>, 6> titleButtonRects(int windowWidth,
                                                       std::span<const TitleButton> offered) const override;
  Rect captionRect(int windowWidth, std::span<const TitleButton> offered) const override;
  HRGN windowRegion(int width, int height) const override;
  int fadeMs() const override { return skin_.titleBar.fadeMs; }
  int captionFadeMs() const override { return skin_.caption.fadeMs; }
  void paintFrame(HDC dc, const RECT& window, const RECT& caption, const wchar_t* title,
                  double active) const override;
  void paintTitleButton(HDC dc, const RECT& bounds, TitleButton button, bool maximized,
                        ButtonPainter::State state) const override;
  void paintClient(HDC dc, const RECT& area) const override;

 private:
  const Skin& skin_;
  const SkinPictures& pictures_;
  Font captionFont_;
};

class SkinMenuPainter final : public MenuPainter {
 public:
  SkinMenuPainter(const Skin& skin, const SkinPictures& pictures);
  MenuMetrics metrics() const override;
  HFONT font() const override { return font_.get(); }
  void paintFrame(HDC dc, const RECT& bounds) const override;
  void paintItem(HDC dc, const RECT& bounds, const MenuEntry& entry, int glyph, bool highlighted) const override;

 private:
  const Skin& skin_;
  const SkinPictures& pictures_;
  Font font_;
};

class SkinButtonPainter final : public ButtonPainter {
 public:
  SkinButtonPainter(const Skin& skin, const SkinPictures& pictures) : skin_(skin), pictures_(pictures) {}
  void paint(HDC dc, const RECT& bounds, State state, const wchar_t* caption, HFONT font) const override;
  int fadeMs() const override { return skin_.button.fadeMs; }

 private:
  const Skin& skin_;
  const SkinPictures& pictures_;
};

}  // namespace ui
