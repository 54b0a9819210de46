#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win/geometry.h"

namespace ui {

struct MenuEntry {
  std::wstring caption;   // "&" marks the access key; "-" alone is a separator
  std::wstring shortcut;  // shown right-aligned, bound to nothing
  int command = 0;
  bool isSeparator() const { return caption == L"-"; }
};

// The keyboard and mouse model of an open popup menu: one highlighted item,
// never the separator.
class MenuModel {
 public:
  enum class Key { Up, Down, Enter, Escape, Other };
  enum class Outcome { Nothing, Redraw, Choose, Close };

  explicit MenuModel(std::vector<MenuEntry> entries);

  const std::vector<MenuEntry>& entries() const { return entries_; }
  int highlighted() const { return highlighted_; }

  // Opening highlights the first item.
  void open();
  Outcome key(Key key);
  // A letter or digit typed while the menu is open: the one item with that
  // access key is chosen; among several, the next is highlighted.
  Outcome accessKey(wchar_t ch);
  // The pointer over item `index` (-1: over no item) highlights it.
  Outcome hover(int index);
  // Left button released over item `index`.
  Outcome release(int index) const;

 private:
  int step(int from, int direction) const;

  std::vector<MenuEntry> entries_;
  int highlighted_ = -1;
};

// Popup geometry: each item 20 high (or the skin's), separators 4 (or the
// skin's).
struct MenuMetrics {
  int itemHeight = 20;
  int separatorHeight = 4;
  int border = 2;        // the popup frame on each side
  int textLeft = 24;     // from the item's left end: room for the glyph
  int textRight = 12;    // from the item's right end
  int shortcutGap = 24;  // between the caption and its shortcut text
};
std::vector<win::Rect> menuItemRects(const std::vector<MenuEntry>& entries, int width, const MenuMetrics& metrics);
// Where an item's caption and shortcut text are drawn.
win::Rect menuTextRect(const win::Rect& item, const MenuMetrics& metrics);
// The menu's width: every caption (as drawn) and its shortcut text fit in
// their item's text rectangle; `textWidth` measures in the menu's font.
int menuWidth(const std::vector<MenuEntry>& entries, const MenuMetrics& metrics,
              const std::function<int(const std::wstring&)>& textWidth, int minWidth);
int menuHeight(const std::vector<MenuEntry>& entries, const MenuMetrics& metrics);

// Where a menu of `size` opens for the cursor at (x, y): below the cursor
// where it fits, else above, and never past the work area's edges.
win::Rect placeMenu(int x, int y, win::Size size, const win::Rect& workArea);

// The caption as drawn: the "&" markers removed; `accessKeyAt` gets the
// index of the underlined character, or -1.
std::wstring menuCaptionText(const std::wstring& caption, int* accessKeyAt);
// The caption's access key, upper-cased; 0 for none.
wchar_t menuAccessKey(const std::wstring& caption);

}  // namespace ui
