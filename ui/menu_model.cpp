#include "ui/menu_model.h"

#include <algorithm>

namespace ui {

MenuModel::MenuModel(std::vector<MenuEntry> entries) : entries_(std::move(entries)) {}

void MenuModel::open() { highlighted_ = step(-1, +1); }

int MenuModel::step(int from, int direction) const {
  const int count = static_cast<int>(entries_.size());
  int index = from;
  for (int tries = 0; tries < count; ++tries) {
    index = (index + direction + count) % count;
    if (!entries_[static_cast<std::size_t>(index)].isSeparator()) return index;
  }
  return -1;
}

MenuModel::Outcome MenuModel::key(Key key) {
  switch (key) {
    case Key::Up:
    case Key::Down: {
      const int start = highlighted_ >= 0 ? highlighted_ : (key == Key::Down ? -1 : 0);
      const int next = step(start, key == Key::Down ? +1 : -1);
      if (next == highlighted_) return Outcome::Nothing;
      highlighted_ = next;
      return Outcome::Redraw;
    }
    case Key::Enter:
      return highlighted_ >= 0 ? Outcome::Choose : Outcome::Nothing;
    case Key::Escape:
      return Outcome::Close;
    case Key::Other:
    default:
      return Outcome::Nothing;
  }
}

MenuModel::Outcome MenuModel::hover(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size()) ||
      entries_[static_cast<std::size_t>(index)].isSeparator() || index == highlighted_) {
    return Outcome::Nothing;
  }
  highlighted_ = index;
  return Outcome::Redraw;
}

MenuModel::Outcome MenuModel::release(int index) const {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return Outcome::Nothing;
  return entries_[static_cast<std::size_t>(index)].isSeparator() ? Outcome::Nothing : Outcome::Choose;
}

std::vector<win::Rect> menuItemRects(const std::vector<MenuEntry>& entries, int width, const MenuMetrics& metrics) {
  std::vector<win::Rect> rects;
  int top = metrics.border;
  for (const auto& entry : entries) {
    const int height = entry.isSeparator() ? metrics.separatorHeight : metrics.itemHeight;
    rects.push_back({metrics.border, top, width - metrics.border, top + height});
    top += height;
  }
  return rects;
}

int menuHeight(const std::vector<MenuEntry>& entries, const MenuMetrics& metrics) {
  int height = 2 * metrics.border;
  for (const auto& entry : entries) height += entry.isSeparator() ? metrics.separatorHeight : metrics.itemHeight;
  return height;
}

win::Rect placeMenu(int x, int y, win::Size size, const win::Rect& workArea) {
  int top = y;
  if (y + size.cy > workArea.bottom) top = y - size.cy;
  top = std::clamp(top, workArea.top, std::max(workArea.top, workArea.bottom - size.cy));
  const int left = std::clamp(x, workArea.left, std::max(workArea.left, workArea.right - size.cx));
  return {left, top, left + size.cx, top + size.cy};
}

std::wstring menuCaptionText(const std::wstring& caption, int* accessKeyAt) {
  std::wstring text;
  int key = -1;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == L'&' && i + 1 < caption.size()) {
      ++i;
      if (caption[i] != L'&' && key < 0) key = static_cast<int>(text.size());
    }
    text += caption[i];
  }
  if (accessKeyAt != nullptr) *accessKeyAt = key;
  return text;
}

}  // namespace ui
