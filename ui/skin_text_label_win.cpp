#include "ui/skin_text_label_win.h"

#include <algorithm>

#include "ui/text_wrap.h"
#include "win/handles_win.h"

namespace ui {

SkinTextLabel::~SkinTextLabel() {
  if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

bool SkinTextLabel::create(HWND parent, int id, const std::wstring& text, const win::Rect& bounds, HFONT font,
                           COLORREF colour) {
  font_ = font;
  colour_ = colour;
  int width = 0;
  {
    win::WindowDC dc(parent);
    win::Selection selected(dc.get(), font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc.get(), &tm);
    lineHeight_ = tm.tmHeight;
    const auto measure = [&](std::wstring_view s) {
      SIZE extent{};
      GetTextExtentPoint32W(dc.get(), s.data(), static_cast<int>(s.size()), &extent);
      return static_cast<int>(extent.cx);
    };
    lines_ = wrapText(text, bounds.width(), measure);
    for (const auto& line : lines_) width = std::max(width, measure(line));
  }
  const int height = static_cast<int>(lines_.size()) * lineHeight_;
  hwnd_ = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW | SS_NOPREFIX, bounds.left,
                          bounds.top, width, height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                          GetModuleHandleW(nullptr), nullptr);
  return hwnd_ != nullptr;
}

void SkinTextLabel::draw(const DRAWITEMSTRUCT& item) const {
  win::Selection selected(item.hDC, font_);
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, colour_);
  int y = item.rcItem.top;
  for (const auto& line : lines_) {
    ExtTextOutW(item.hDC, item.rcItem.left, y, 0, nullptr, line.c_str(), static_cast<UINT>(line.size()), nullptr);
    y += lineHeight_;
  }
}

}  // namespace ui
