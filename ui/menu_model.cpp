#include "ui/menu_model.h"

#include <algorithm>

#include "win/ascii.h"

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

MenuModel::Outcome MenuModel::accessKey(wchar_t ch) {
  const wchar_t wanted = win::asciiUpper(ch);
  std::vector<int> matching;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].isSeparator() && menuAccessKey(entries_[i].caption) == wanted) {
      matching.push_back(static_cast<int>(i));
    }
  }
  if (matching.empty()) return Outcome::Nothing;
  if (matching.size() == 1) {
    highlighted_ = matching.front();
    return Outcome::Choose;
  }
  const auto next = std::find_if(matching.begin(), matching.end(), [this](int i) { return i > highlighted_; });
  highlighted_ = next != matching.end() ? *next : matching.front();
  return Outcome::Redraw;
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

win::Rect menuTextRect(const win::Rect& item, const MenuMetrics& metrics) {
  return {item.left + metrics.textLeft, item.top, item.right - metrics.textRight, item.bottom};
}

int menuWidth(const std::vector<MenuEntry>& entries, const MenuMetrics& metrics,
              const std::function<int(const std::wstring&)>& textWidth, int minWidth) {
  int width = minWidth;
  for (const auto& entry : entries) {
    if (entry.isSeparator()) continue;
    int text = textWidth(menuCaptionText(entry.caption, nullptr));
    if (!entry.shortcut.empty()) text += metrics.shortcutGap + textWidth(entry.shortcut);
    width = std::max(width, 2 * metrics.border + metrics.textLeft + text + metrics.textRight);
  }
  return width;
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

wchar_t menuAccessKey(const std::wstring& caption) {
  int at = -1;
  const std::wstring text = menuCaptionText(caption, &at);
  return at < 0 ? 0 : win::asciiUpper(text[static_cast<std::size_t>(at)]);
}

}  // namespace ui
