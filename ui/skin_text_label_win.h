#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "win/geometry.h"

namespace ui {

// A word-wrapped text on the parent's background: a real STATIC child window
// whose window text is the whole text, owner-drawn line by line.
class SkinTextLabel {
 public:
  SkinTextLabel() = default;
  SkinTextLabel(const SkinTextLabel&) = delete;
  SkinTextLabel& operator=(const SkinTextLabel&) = delete;
  ~SkinTextLabel();

  // Wraps the text at the bounds' width and takes the size of the wrapped
  // text, keeping its left and top edges.
  bool create(HWND parent, int id, const std::wstring& text, const win::Rect& bounds, HFONT font, COLORREF colour);
  HWND hwnd() const { return hwnd_; }
  // The parent's WM_DRAWITEM, once the parent's background is under the item.
  void draw(const DRAWITEMSTRUCT& item) const;

 private:
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  COLORREF colour_ = 0;
  int lineHeight_ = 0;
  std::vector<std::wstring> lines_;
};

}  // namespace ui
