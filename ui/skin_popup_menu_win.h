#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/menu_model.h"
#include "ui/painters_win.h"
#include "win/application_win.h"
#include "win/handles_win.h"
#include "win/window_win.h"

namespace ui {

// One entry of a menu, as the form declares it.
struct MenuItem {
  std::wstring caption;
  std::wstring shortcutText;  // shown only; no key is bound to it
  std::function<void()> onClick;
  int glyph = 0;  // a small symbol drawn at the left; 0 for none
};

// The look without a skin: the system's menu colours.
class PlainMenuPainter final : public MenuPainter {
 public:
  PlainMenuPainter();
  MenuMetrics metrics() const override;
  HFONT font() const override { return font_.get(); }
  void paintFrame(HDC dc, const RECT& bounds) const override;
  void paintItem(HDC dc, const RECT& bounds, const MenuEntry& entry, int glyph, bool highlighted) const override;

 private:
  win::Font font_;
};

// A popup menu of our own: a topmost window that never takes the activation,
// with one child window per item carrying the item's caption. At most one
// is open at a time; while open it hooks the application's loop for its keys.
class SkinPopupMenu final : public win::Window, private win::MessageHook {
 public:
  explicit SkinPopupMenu(const MenuPainter* painter = nullptr);
  ~SkinPopupMenu() override;

  std::vector<MenuItem*> items;
  // Runs when the user dismisses the menu with Escape.
  std::function<void()> onCancel;
  void setPainter(const MenuPainter* painter) { painter_ = painter; }

  // Opens at (x, y) in the work area of `monitorOf`'s nearest monitor,
  // closing whatever menu is open.
  void popup(int x, int y, HWND monitorOf);
  void close();

  bool isOpen() const;
  static void closeOpen();
  // A key message while a menu is open; true when the menu took it.
  bool takeKey(const MSG& msg);

 private:
  // Keys go to the menu; a click anywhere else closes it unchosen.
  bool preTranslate(const MSG& msg) override;
  void applicationDeactivated() override { close(); }

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class MenuItemWindow;
  void paintItem(int index, HDC dc, const RECT& bounds) const;
  void hover(int index);
  void release(int index);
  void choose(int index);
  void redrawItems();

  const MenuPainter* painter_;
  PlainMenuPainter plain_;
  std::unique_ptr<MenuModel> model_;
  std::vector<HWND> itemWindows_;
};

}  // namespace ui
