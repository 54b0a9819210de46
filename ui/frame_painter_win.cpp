#include "ui/frame_painter_win.h"

#include "resources/texts.h"
#include "win/system_win.h"

namespace ui {
namespace {

void line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

}  // namespace

void drawCommandGlyph(HDC dc, const RECT& box, TitleButton button, bool maximized, COLORREF colour) {
  win::Owned<HPEN, win::deleteGdiObject> pen(CreatePen(PS_SOLID, 1, colour));
  win::Selection selected(dc, pen.get());
  const int cx = (box.left + box.right) / 2;
  const int cy = (box.top + box.bottom) / 2;
  switch (button) {
    case TitleButton::Close:
      for (int d = 0; d < 2; ++d) {
        line(dc, cx - 4 + d, cy - 4, cx + 4 + d, cy + 4);
        line(dc, cx + 3 + d, cy - 4, cx - 5 + d, cy + 4);
      }
      break;
    case TitleButton::Minimize:
      line(dc, cx - 4, cy + 3, cx + 5, cy + 3);
      line(dc, cx - 4, cy + 4, cx + 5, cy + 4);
      break;
    case TitleButton::Maximize:
      if (maximized) {
        Rectangle(dc, cx - 4, cy - 1, cx + 3, cy + 5);
        line(dc, cx - 2, cy - 4, cx + 5, cy - 4);
        line(dc, cx + 5, cy - 4, cx + 5, cy + 2);
      } else {
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, cx - 4, cy - 4, cx + 5, cy + 5);
        line(dc, cx - 4, cy - 3, cx + 5, cy - 3);
      }
      break;
    case TitleButton::RollUp:
      for (int i = 0; i < 4; ++i) line(dc, cx - i, cy - 2 + i, cx + i + 1, cy - 2 + i);
      break;
    case TitleButton::MinimizeToTray:
      line(dc, cx - 4, cy + 4, cx + 5, cy + 4);
      for (int i = 0; i < 4; ++i) line(dc, cx - i, cy + 2 - i, cx + i + 1, cy + 2 - i);
      break;
    case TitleButton::SystemMenu:
      for (int i = 0; i < 3; ++i) line(dc, cx - 4, cy - 3 + 3 * i, cx + 5, cy - 3 + 3 * i);
      break;
  }
}

TitleButtonRects FramePainter::titleButtonRects(int windowWidth,
                                                                  std::span<const TitleButton> offered) const {
  const FrameMetrics m = metrics();
  TitleButtonRects rects;
  int right = windowWidth - m.rightMargin;
  for (auto it = offered.rbegin(); it != offered.rend(); ++it) {
    int left = right - m.buttonSize;
    if (*it == TitleButton::SystemMenu) {
      left = m.leftMargin;
    } else {
      right = left - m.buttonGap;
    }
    rects[static_cast<std::size_t>(*it)] = win::Rect{left, m.buttonTop, left + m.buttonSize, m.buttonTop + m.buttonSize};
  }
  return rects;
}

win::Rect FramePainter::captionRect(int windowWidth, std::span<const TitleButton> offered) const {
  const FrameMetrics m = metrics();
  win::Rect caption{m.leftMargin, 0, windowWidth - m.rightMargin, m.title};
  const auto rects = titleButtonRects(windowWidth, offered);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (!rects[i]) continue;
    if (static_cast<TitleButton>(i) == TitleButton::SystemMenu) {
      caption.left = rects[i]->right + m.buttonGap;
    } else if (rects[i]->left - m.buttonGap < caption.right) {
      caption.right = rects[i]->left - m.buttonGap;
    }
  }
  return caption;
}

HRGN FramePainter::windowRegion(int, int) const { return nullptr; }

PlainFramePainter::PlainFramePainter()
    : titleFont_(win::createFont(14, texts::kMessageFontName, FW_BOLD)) {}

void PlainFramePainter::paintFrame(HDC dc, const RECT& window, const RECT& caption, const wchar_t* title,
                                   double activeness) const {
  const bool active = activeness >= 0.5;
  RECT r = window;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  RECT bar{window.left + 3, window.top + 3, window.right - 3, caption.bottom};
  FillRect(dc, &bar, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  win::Selection selected(dc, titleFont_.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(active ? COLOR_BTNTEXT : COLOR_BTNSHADOW));
  RECT text = caption;
  DrawTextW(dc, title, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void PlainFramePainter::paintTitleButton(HDC dc, const RECT& bounds, TitleButton button, bool maximized,
                                         ButtonPainter::State state) const {
  RECT r = bounds;
  FillRect(dc, &r, GetSysColorBrush(state == ButtonPainter::State::Highlighted ? COLOR_3DLIGHT : COLOR_BTNFACE));
  DrawEdge(dc, &r, state == ButtonPainter::State::Pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  drawCommandGlyph(dc, bounds, button, maximized, GetSysColor(COLOR_BTNTEXT));
}

void PlainFramePainter::paintClient(HDC dc, const RECT& area) const {
  FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace ui
