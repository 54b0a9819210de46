#include "skin/skin_painters_win.h"

#include <algorithm>

#include "skin/skin_data_win.h"
#include "skin/skin_geometry.h"
#include "ui/dpi_scale.h"
#include "win/system_win.h"

namespace skin {
namespace {


std::size_t faceOf(ui::ButtonState state) {
  switch (state) {
    case ui::ButtonState::Highlighted:
      return slot(ButtonFace::Highlighted);
    case ui::ButtonState::Pressed:
      return slot(ButtonFace::Pressed);
    case ui::ButtonState::Disabled:
      return slot(ButtonFace::Disabled);
    case ui::ButtonState::Normal:
    default:
      return slot(ButtonFace::Normal);
  }
}

}  // namespace

SkinFramePainter::SkinFramePainter(const Skin& skin, const SkinPictures& pictures)
    : skin_(skin), pictures_(pictures), captionFont_(createSkinFont(skin.caption.font)) {}

ui::FrameMetrics SkinFramePainter::metrics() const { return frameMetrics(skin_); }

int SkinFramePainter::minWindowWidth() const { return skin::minWindowWidth(skin_); }

ui::TitleButtonRects SkinFramePainter::titleButtonRects(int windowWidth,
                                                                      std::span<const ui::TitleButton> offered) const {
  return skin::titleButtonRects(skin_, windowWidth, offered);
}

win::Rect SkinFramePainter::captionRect(int windowWidth, std::span<const ui::TitleButton> offered) const {
  return captionTextRect(skin_, windowWidth, offered);
}

HRGN SkinFramePainter::windowRegion(int width, int height) const {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  for (const win::Rect& r : windowOutline(skin_, {width, height})) {
    win::Region part(CreateRectRgn(r.left, r.top, r.right, r.bottom));
    CombineRgn(region, region, part.get(), RGN_OR);
  }
  return region;
}

void SkinFramePainter::paintFrame(HDC dc, const RECT& window, const RECT& caption, const wchar_t* title,
                                  double active) const {
  const win::Size size{window.right - window.left, window.bottom - window.top};
  for (const Blit& blit : frameBlits(skin_, size)) pictures_.draw(dc, skin_.frame.picture, blit.source, blit.target);
  win::Selection selected(dc, captionFont_.get());
  SetBkMode(dc, TRANSPARENT);
  const Colour& on = skin_.caption.active;
  const Colour& off = skin_.caption.inactive;
  const auto mix = [active](std::uint8_t a, std::uint8_t b) {
    return static_cast<BYTE>(b + (static_cast<int>(a) - static_cast<int>(b)) * active + 0.5);
  };
  SetTextColor(dc, RGB(mix(on.red, off.red), mix(on.green, off.green), mix(on.blue, off.blue)));
  RECT text = caption;
  UINT align = DT_CENTER;
  if (skin_.caption.align == Align::Left) align = DT_LEFT;
  if (skin_.caption.align == Align::Right) align = DT_RIGHT;
  DrawTextW(dc, title, -1, &text, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void SkinFramePainter::paintTitleButton(HDC dc, const RECT& bounds, ui::TitleButton button, bool maximized,
                                        ui::ButtonPainter::State state) const {
  const FaceSet& faces = (maximized && button == ui::TitleButton::Maximize) ? skin_.titleBar.restore
                                                                         : skin_.titleBar.buttons[slot(button)].faces;
  const std::size_t face = std::min(faceOf(state), kTitleFaceCount - 1);
  const Piece& piece = faces[face];
  pictures_.draw(dc, piece.picture, piece.rect, win::toRect(bounds));
}

void SkinFramePainter::paintClient(HDC dc, const RECT& area) const {
  for (const Blit& blit : clientBlits(skin_, win::toRect(area))) {
    pictures_.draw(dc, skin_.client.tile.picture, blit.source, blit.target);
  }
}

namespace {

SkinFont scaledFont(SkinFont font, int dpi) {
  font.height = ui::scaleToDpi(font.height, dpi);
  return font;
}

}  // namespace

SkinMenuPainter::SkinMenuPainter(const Skin& skin, const SkinPictures& pictures)
    : skin_(skin), pictures_(pictures), dpi_(win::systemDpi()), font_(createSkinFont(scaledFont(skin.popup.font, dpi_))) {}

ui::MenuMetrics SkinMenuPainter::metrics() const {
  ui::MenuMetrics m;
  m.itemHeight = menuItemHeight(skin_);
  m.separatorHeight = menuDividerHeight(skin_);
  m.border = skin_.popup.borders.left;
  // The glyph's room stays clear of the caption whatever the skin's inset.
  m.textLeft = std::max(skin_.popup.textInset.left, m.textLeft);
  m.textRight = skin_.popup.textInset.right;
  return ui::scaleMenuMetrics(m, dpi_);
}

void SkinMenuPainter::paintFrame(HDC dc, const RECT& bounds) const {
  pictures_.draw(dc, skin_.popup.frame, win::toRect(bounds), skin_.popup.borders, Fill::Stretch);
}

void SkinMenuPainter::paintItem(HDC dc, const RECT& bounds, const ui::MenuEntry& entry, int glyph,
                                bool highlighted) const {
  const PopupSkin& popup = skin_.popup;
  if (entry.isSeparator()) {
    pictures_.draw(dc, popup.divider, win::toRect(bounds), popup.dividerMargins, Fill::Stretch);
    return;
  }
  pictures_.draw(dc, highlighted ? popup.itemHighlighted : popup.item, win::toRect(bounds), popup.itemMargins,
                 Fill::Stretch);
  const COLORREF colour = (highlighted ? popup.highlightedText : popup.text).colorref();
  ui::drawMenuGlyph(dc, bounds, glyph, colour);
  win::Selection selected(dc, font_.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  const win::Rect inside = ui::menuTextRect(win::toRect(bounds), metrics());
  RECT text{inside.left, inside.top, inside.right, inside.bottom};
  DrawTextW(dc, entry.caption.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (!entry.shortcut.empty()) {
    DrawTextW(dc, entry.shortcut.c_str(), -1, &text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

void SkinButtonPainter::paint(HDC dc, const RECT& bounds, State state, const wchar_t* caption, HFONT font) const {
  const PushButtonSkin& button = skin_.button;
  const std::size_t face = faceOf(state);
  pictures_.draw(dc, button.faces[face], win::toRect(bounds), button.margins, Fill::Stretch);
  win::Selection selected(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, button.text[face].colorref());
  RECT text = bounds;
  DrawTextW(dc, caption, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace skin
