#pragma once

#include "skin/skin.h"
#include "ui/painters_win.h"
#include "win/handles_win.h"

namespace skin {

class SkinPictures;

class SkinFramePainter final : public ui::FramePainter {
 public:
  SkinFramePainter(const Skin& skin, const SkinPictures& pictures);
  ui::FrameMetrics metrics() const override;
  int minWindowWidth() const override;
  ui::TitleButtonRects titleButtonRects(int windowWidth,
                                                       std::span<const ui::TitleButton> offered) const override;
  win::Rect captionRect(int windowWidth, std::span<const ui::TitleButton> offered) const override;
  HRGN windowRegion(int width, int height) const override;
  int fadeMs() const override { return skin_.titleBar.fadeMs; }
  int captionFadeMs() const override { return skin_.caption.fadeMs; }
  void paintFrame(HDC dc, const RECT& window, const RECT& caption, const wchar_t* title,
                  double active) const override;
  void paintTitleButton(HDC dc, const RECT& bounds, ui::TitleButton button, bool maximized,
                        ui::ButtonPainter::State state) const override;
  void paintClient(HDC dc, const RECT& area) const override;

 private:
  const Skin& skin_;
  const SkinPictures& pictures_;
  win::Font captionFont_;
};

class SkinMenuPainter final : public ui::MenuPainter {
 public:
  SkinMenuPainter(const Skin& skin, const SkinPictures& pictures);
  ui::MenuMetrics metrics() const override;
  HFONT font() const override { return font_.get(); }
  void paintFrame(HDC dc, const RECT& bounds) const override;
  void paintItem(HDC dc, const RECT& bounds, const ui::MenuEntry& entry, int glyph, bool highlighted) const override;

 private:
  const Skin& skin_;
  const SkinPictures& pictures_;
  int dpi_;
  win::Font font_;
};

class SkinButtonPainter final : public ui::ButtonPainter {
 public:
  SkinButtonPainter(const Skin& skin, const SkinPictures& pictures) : skin_(skin), pictures_(pictures) {}
  void paint(HDC dc, const RECT& bounds, State state, const wchar_t* caption, HFONT font) const override;
  int fadeMs() const override { return skin_.button.fadeMs; }

 private:
  const Skin& skin_;
  const SkinPictures& pictures_;
};

}  // namespace skin
