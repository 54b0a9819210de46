#include "ui/skin_popup_menu_win.h"

#include <algorithm>

#include "resources/texts.h"
#include "resources/window_classes.h"
#include "ui/dpi_scale.h"
#include "ui/frame_painter_win.h"
#include "win/system_win.h"

namespace ui {
namespace {

bool isButtonDown(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
      return true;
    default:
      return false;
  }
}
constexpr int kMinWidth = 100;

SkinPopupMenu* openMenu = nullptr;

std::vector<MenuEntry> entriesOf(const std::vector<MenuItem*>& items) {
  std::vector<MenuEntry> entries;
  for (std::size_t i = 0; i < items.size(); ++i) {
    entries.push_back({items[i]->caption, items[i]->shortcutText, static_cast<int>(i)});
  }
  return entries;
}

int textWidth(HDC dc, const std::wstring& text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

}  // namespace

// Each item is a child window so that its caption can be read and found.
class MenuItemWindow {
 public:
  static void registerClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExW(GetModuleHandleW(nullptr), window_classes::kMenuItem, &wc)) return;
    wc.lpfnWndProc = &MenuItemWindow::procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = window_classes::kMenuItem;
    RegisterClassExW(&wc);
  }

 private:
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* menu = static_cast<SkinPopupMenu*>(reinterpret_cast<win::Window*>(GetWindowLongPtrW(GetParent(hwnd), GWLP_USERDATA)));
    const int index = GetDlgCtrlID(hwnd);
    if (menu == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
      case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
      case WM_PAINT: {
        win::PaintScope paint(hwnd);
        menu->paintItem(index, paint.dc(), paint.client());
        return 0;
      }
      case WM_ERASEBKGND:
        return TRUE;
      case WM_MOUSEMOVE:
        menu->hover(index);
        return 0;
      case WM_LBUTTONUP:
        menu->release(index);
        return 0;
      default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
  }
};

PlainMenuPainter::PlainMenuPainter()
    : font_(win::createFont(scaleToDpi(14, win::systemDpi()), texts::kMessageFontName)) {}

MenuMetrics PlainMenuPainter::metrics() const { return scaleMenuMetrics({}, win::systemDpi()); }

void PlainMenuPainter::paintFrame(HDC dc, const RECT& bounds) const {
  RECT r = bounds;
  FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
}

void drawMenuGlyph(HDC dc, const RECT& item, int glyph, COLORREF colour) {
  if (glyph == 0) return;
  const RECT box{item.left + 4, item.top, item.left + 4 + (item.bottom - item.top), item.bottom};
  drawCommandGlyph(dc, box, static_cast<TitleButton>((glyph < 0 ? -glyph : glyph) - 1), glyph < 0, colour);
}

void PlainMenuPainter::paintItem(HDC dc, const RECT& bounds, const MenuEntry& entry, int glyph,
                                 bool highlighted) const {
  FillRect(dc, &bounds, GetSysColorBrush(highlighted ? COLOR_HIGHLIGHT : COLOR_MENU));
  if (entry.isSeparator()) {
    RECT line{bounds.left + 2, (bounds.top + bounds.bottom) / 2 - 1, bounds.right - 2, bounds.bottom};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    return;
  }
  win::Selection selected(dc, font_.get());
  SetBkMode(dc, TRANSPARENT);
  const COLORREF colour = GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  SetTextColor(dc, colour);
  drawMenuGlyph(dc, bounds, glyph, colour);
  const win::Rect inside = menuTextRect(win::toRect(bounds), metrics());
  RECT text{inside.left, inside.top, inside.right, inside.bottom};
  DrawTextW(dc, entry.caption.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (!entry.shortcut.empty()) {
    DrawTextW(dc, entry.shortcut.c_str(), -1, &text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

SkinPopupMenu::SkinPopupMenu(const MenuPainter* painter) : painter_(painter) {}

SkinPopupMenu::~SkinPopupMenu() {
  if (openMenu == this) openMenu = nullptr;
  win::application().clearMessageHook(this);
  destroy();
}

bool SkinPopupMenu::isOpen() const { return openMenu == this; }

void SkinPopupMenu::closeOpen() {
  if (openMenu != nullptr) openMenu->close();
}

void SkinPopupMenu::popup(int x, int y, HWND monitorOf) {
  closeOpen();
  const MenuPainter& painter = painter_ != nullptr ? *painter_ : plain_;
  model_ = std::make_unique<MenuModel>(entriesOf(items));
  model_->open();

  if (hwnd() == nullptr) {
    MenuItemWindow::registerClass();
    create({window_classes::kPopupMenu, CS_DROPSHADOW}, WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"", WS_POPUP, 0, 0, 0,
           0, nullptr);
  }
  for (HWND item : itemWindows_) DestroyWindow(item);
  itemWindows_.clear();

  const int minWidth = scaleToDpi(kMinWidth, win::systemDpi());
  int width = minWidth;
  {
    win::WindowDC dc(hwnd());
    win::Selection selected(dc.get(), painter.font());
    width = menuWidth(model_->entries(), painter.metrics(),
                      [&dc](const std::wstring& text) { return textWidth(dc.get(), text); }, minWidth);
  }
  const win::Size size{width, menuHeight(model_->entries(), painter.metrics())};
  const win::Rect place = placeMenu(x, y, size, win::monitorNear(monitorOf).work);

  const auto rects = menuItemRects(model_->entries(), width, painter.metrics());
  for (std::size_t i = 0; i < rects.size(); ++i) {
    itemWindows_.push_back(CreateWindowExW(0, window_classes::kMenuItem, model_->entries()[i].caption.c_str(), WS_CHILD | WS_VISIBLE,
                                           rects[i].left, rects[i].top, rects[i].width(), rects[i].height(), hwnd(),
                                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(i)),
                                           GetModuleHandleW(nullptr), nullptr));
  }
  SetWindowPos(hwnd(), HWND_TOPMOST, place.left, place.top, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  openMenu = this;
  win::application().setMessageHook(this);
}

void SkinPopupMenu::close() {
  if (openMenu == this) openMenu = nullptr;
  win::application().clearMessageHook(this);
  if (hwnd() != nullptr) ShowWindow(hwnd(), SW_HIDE);
}

void SkinPopupMenu::paintItem(int index, HDC dc, const RECT& bounds) const {
  if (!model_ || index < 0 || index >= static_cast<int>(model_->entries().size())) return;
  const MenuPainter& painter = painter_ != nullptr ? *painter_ : plain_;
  painter.paintItem(dc, bounds, model_->entries()[static_cast<std::size_t>(index)],
                    items[static_cast<std::size_t>(index)]->glyph, index == model_->highlighted());
}

void SkinPopupMenu::redrawItems() {
  for (HWND item : itemWindows_) InvalidateRect(item, nullptr, FALSE);
}

void SkinPopupMenu::hover(int index) {
  if (model_ && model_->hover(index) == MenuModel::Outcome::Redraw) redrawItems();
}

void SkinPopupMenu::release(int index) {
  if (model_ && model_->release(index) == MenuModel::Outcome::Choose) choose(index);
}

void SkinPopupMenu::choose(int index) {
  // The menu is gone before the item's handler runs.
  close();
  MenuItem* item = items[static_cast<std::size_t>(index)];
  if (item->onClick) item->onClick();
}

bool SkinPopupMenu::preTranslate(const MSG& msg) {
  if (takeKey(msg)) return true;
  if (isButtonDown(msg.message) && msg.hwnd != hwnd() && GetParent(msg.hwnd) != hwnd()) {
    close();
    return true;
  }
  return false;
}

bool SkinPopupMenu::takeKey(const MSG& msg) {
  if (!model_ || (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP && msg.message != WM_CHAR)) return false;
  MenuModel::Key key = MenuModel::Key::Other;
  switch (msg.wParam) {
    case VK_UP:
      key = MenuModel::Key::Up;
      break;
    case VK_DOWN:
      key = MenuModel::Key::Down;
      break;
    case VK_RETURN:
      key = MenuModel::Key::Enter;
      break;
    case VK_ESCAPE:
      key = MenuModel::Key::Escape;
      break;
    default:
      break;
  }
  if (msg.message != WM_KEYDOWN) return key != MenuModel::Key::Other || msg.message == WM_CHAR;
  // Letters and digits have virtual-key codes equal to their upper-case characters.
  const bool letterOrDigit = (msg.wParam >= 'A' && msg.wParam <= 'Z') || (msg.wParam >= '0' && msg.wParam <= '9');
  const MenuModel::Outcome outcome =
      letterOrDigit ? model_->accessKey(static_cast<wchar_t>(msg.wParam)) : model_->key(key);
  switch (outcome) {
    case MenuModel::Outcome::Redraw:
      redrawItems();
      break;
    case MenuModel::Outcome::Choose:
      choose(model_->highlighted());
      break;
    case MenuModel::Outcome::Close:
      close();
      if (onCancel) onCancel();
      break;
    case MenuModel::Outcome::Nothing:
    default:
      break;
  }
  return true;
}

LRESULT SkinPopupMenu::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_PAINT: {
      win::PaintScope paint(hwnd());
      (painter_ != nullptr ? *painter_ : static_cast<const MenuPainter&>(plain_)).paintFrame(paint.dc(), paint.client());
      return 0;
    }
    case WM_ERASEBKGND:
      return TRUE;
    default:
      return win::Window::handleMessage(message, wParam, lParam);
  }
}

}  // namespace ui
