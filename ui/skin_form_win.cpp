#include "ui/skin_form_win.h"

#include "resources/control_ids.h"
#include "resources/texts.h"
#include "resources/window_messages.h"
#include "ui/tray_icon_win.h"
#include "win/application_win.h"
#include "win/client_panel_win.h"
#include "win/form_win.h"
#include "win/system_win.h"

namespace ui {
namespace {

// The frame offers every command.
constexpr BorderIcons kBorderIcons = biSystemMenu | biMinimize | biMaximize | biRollUp | biMinimizeToTray;

constexpr int kFirstTitleButtonId = control_ids::kFirstTitleButton;
constexpr UINT_PTR kCaptionFadeTimer = timer_ids::kCaptionFade;

const wchar_t* buttonName(TitleButton kind, bool maximized) {
  if (maximized && kind == TitleButton::Maximize) return texts::kRestoreButton;
  return kTitleButtons[static_cast<std::size_t>(kind)].name;
}

}  // namespace

HWND SkinForm::hwnd() const { return form_ != nullptr ? form_->hwnd() : nullptr; }

void SkinForm::setPainters(const FramePainter* frame, const MenuPainter* menu) {
  painter_ = frame;
  menuPainter_ = menu;
  systemMenu_.setPainter(menu);
}

SIZE SkinForm::windowSize(int clientWidth, int clientHeight) const {
  const win::Size size = windowSizeFor(painter().metrics(), {clientWidth, clientHeight});
  return {size.cx, size.cy};
}

void SkinForm::attach(win::Form& form, win::ClientPanel& panel) {
  form_ = &form;
  panel_ = &panel;
  RECT bounds;
  GetWindowRect(hwnd(), &bounds);
  shape_.emplace(win::Rect{bounds.left, bounds.top, bounds.right, bounds.bottom},
                 rolledUpHeight(painter().metrics()));
  int id = kFirstTitleButtonId;
  for (TitleButton kind : offeredButtons(kBorderIcons)) {
    auto button = std::make_unique<SkinButton>();
    button->mouseOnly = true;
    button->create(hwnd(), id++, buttonName(kind, false), {}, nullptr, false);
    button->fadeMs = painter().fadeMs();
    if (kind == TitleButton::SystemMenu) {
      // A press opens the menu below the button at once.
      SkinButton* self = button.get();
      button->onPress = [this, self] {
        RECT r;
        GetWindowRect(self->hwnd(), &r);
        openSystemMenu(r.left, r.bottom);
      };
    }
    buttons_.push_back({kind, std::move(button)});
  }
  layout();
}

RECT SkinForm::captionArea() const {
  RECT client;
  GetClientRect(hwnd(), &client);
  const auto offered = offeredButtons(kBorderIcons);
  const win::Rect r = painter().captionRect(client.right, offered);
  return {r.left, r.top, r.right, r.bottom};
}

void SkinForm::layout() {
  const FrameMetrics m = painter().metrics();
  RECT client;
  GetClientRect(hwnd(), &client);
  const bool maximized = shapeState().maximized;
  const auto offered = offeredButtons(kBorderIcons);
  const auto rects = painter().titleButtonRects(client.right, offered);
  for (const auto& b : buttons_) {
    if (const auto& r = rects[static_cast<std::size_t>(b.kind)]) {
      SetWindowPos(b.button->hwnd(), nullptr, r->left, r->top, r->width(), r->height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowTextW(b.button->hwnd(), buttonName(b.kind, maximized));
  }
  const win::Rect area = clientAreaIn(m, {client.right, client.bottom});
  SetWindowPos(panel_->hwnd(), nullptr, area.left, area.top, area.width(), area.height(), SWP_NOZORDER | SWP_NOACTIVATE);
  showPanel(!shapeState().rolledUp);
  // The skin's mask gives the window its outline; the system owns the region.
  SetWindowRgn(hwnd(), painter().windowRegion(client.right, client.bottom), TRUE);
  InvalidateRect(hwnd(), nullptr, TRUE);
}

void SkinForm::showPanel(bool show) {
  const bool shown = IsWindowVisible(panel_->hwnd()) != FALSE;
  if (show == shown) return;
  if (!show) {
    // Hiding the panel would leave the focus on the form; rolling down gives it back.
    HWND focus = GetFocus();
    panelFocus_ = focus != nullptr && IsChild(panel_->hwnd(), focus) ? focus : nullptr;
    ShowWindow(panel_->hwnd(), SW_HIDE);
    return;
  }
  ShowWindow(panel_->hwnd(), SW_SHOWNA);
  if (panelFocus_ != nullptr && IsWindow(panelFocus_) && GetFocus() == hwnd()) SetFocus(panelFocus_);
  panelFocus_ = nullptr;
}

void SkinForm::adoptPlatformMaximize() {
  // Another road maximised the window (a start request, another program): the
  // frame maximises in its own way, and the platform's mark would keep the
  // window from being dragged once restored.
  SetWindowLongPtrW(hwnd(), GWL_STYLE, GetWindowLongPtrW(hwnd(), GWL_STYLE) & ~static_cast<LONG_PTR>(WS_MAXIMIZE));
  if (!shapeState().maximized) shape_->maximize(win::monitorNear(hwnd()).work);
  applyShape();
}

void SkinForm::applyShape() {
  const win::Rect& b = shape_->bounds();
  SetWindowPos(hwnd(), nullptr, b.left, b.top, b.width(), b.height(), SWP_NOZORDER | SWP_NOACTIVATE);
  layout();
}

FrameCommand SkinForm::commandOf(TitleButton kind) const {
  if (kind == TitleButton::Maximize) return maximizeButtonCommand(shapeState());
  return kTitleButtons[static_cast<std::size_t>(kind)].command;
}

void SkinForm::execute(FrameCommand command, bool fromMenu) {
  SkinPopupMenu::closeOpen();
  switch (command) {
    case FrameCommand::Close:
      form_->close();
      break;
    case FrameCommand::Maximize:
      shape_->maximize(win::monitorNear(hwnd()).work);
      applyShape();
      break;
    case FrameCommand::Restore:
      if (fromMenu) {
        shape_->restoreFromMenu();
      } else {
        shape_->restore();
      }
      applyShape();
      break;
    case FrameCommand::RollUp:
      shape_->toggleRollUp();
      applyShape();
      break;
    case FrameCommand::Minimize:
    case FrameCommand::MinimizeToTray:
      // Every minimise goes to the tray.
      if (trayIcon != nullptr) {
        trayIcon->minimizeToTrayCommand();
      } else {
        win::application().minimize();
      }
      break;
    case FrameCommand::SystemMenu: {
      RECT r;
      GetWindowRect(buttons_.front().button->hwnd(), &r);
      openSystemMenu(r.left, r.bottom);
      break;
    }
    case FrameCommand::None:
    default:
      break;
  }
}

void SkinForm::openSystemMenu(int x, int y) {
  systemMenuItems_.clear();
  const auto entries = systemMenu(kBorderIcons, shapeState());
  systemMenuItems_.reserve(entries.size());
  for (const auto& entry : entries) {
    const FrameCommand command = entry.command;
    MenuItem item{entry.caption, entry.shortcut, nullptr, 0};
    if (command != FrameCommand::None) {
      item.onClick = [this, command] { execute(command, true); };
      item.glyph = static_cast<int>(symbolOf(command)) + 1;
      if (command == FrameCommand::Restore) item.glyph = -item.glyph;  // the restore symbol
    }
    systemMenuItems_.push_back(std::move(item));
  }
  systemMenu_.items.clear();
  for (auto& item : systemMenuItems_) systemMenu_.items.push_back(&item);
  systemMenu_.popup(x, y, hwnd());
}

const SkinForm::TitleBarButton* SkinForm::buttonById(int id) const {
  const int index = id - kFirstTitleButtonId;
  if (index < 0 || index >= static_cast<int>(buttons_.size())) return nullptr;
  return &buttons_[static_cast<std::size_t>(index)];
}

double SkinForm::activeness() const {
  const double target = active_ ? 1.0 : 0.0;
  const double progress = captionFade_.progress(GetTickCount());
  if (progress >= 1.0) return target;
  return fadeFrom_ + (target - fadeFrom_) * progress;
}

void SkinForm::invalidateTitle() {
  RECT title;
  GetClientRect(hwnd(), &title);
  title.bottom = painter().metrics().title;
  InvalidateRect(hwnd(), &title, FALSE);
}

void SkinForm::paint(HDC dc) const {
  RECT client;
  GetClientRect(hwnd(), &client);
  wchar_t title[256] = L"";
  GetWindowTextW(hwnd(), title, 256);
  RECT caption = captionArea();
  painter().paintFrame(dc, client, caption, title, activeness());
}

bool SkinForm::handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (form_ == nullptr) return false;
  result = 0;
  switch (message) {
    case WM_NCHITTEST: {
      POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ScreenToClient(hwnd(), &p);
      const RECT caption = captionArea();
      // The title area drags the window; no edge or corner resizes it.
      result = PtInRect(&caption, p) ? HTCAPTION : HTCLIENT;
      return true;
    }
    case WM_NCLBUTTONDOWN:
      // A maximised window stays where it is.
      if (wParam == HTCAPTION && shapeState().maximized) {
        SetForegroundWindow(hwnd());
        return true;
      }
      return false;
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTCAPTION) execute(FrameCommand::RollUp);
      return true;
    case WM_NCRBUTTONDOWN:
      if (wParam == HTCAPTION) {
        openSystemMenu(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      }
      return true;
    case WM_NCRBUTTONUP:
    case WM_CONTEXTMENU:
      return true;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_KEYMENU:
          // Alt and Alt+Space open no menu.
          return true;
        case SC_MAXIMIZE:
          execute(FrameCommand::Maximize);
          return true;
        case SC_MINIMIZE:
          // Win+Down or another program's command: a minimise like the
          // title button's, never the platform's iconic window.
          execute(FrameCommand::Minimize);
          return true;
        case SC_RESTORE:
          // A hidden or minimised window is shown by the platform as usual.
          if (!IsWindowVisible(hwnd()) || IsIconic(hwnd())) return false;
          if (shapeState().maximized || shapeState().rolledUp) execute(FrameCommand::Restore, true);
          return true;
        default:
          return false;
      }
    case WM_WINDOWPOSCHANGED: {
      if (!shape_) return false;
      if (IsZoomed(hwnd())) {
        adoptPlatformMaximize();
        return false;
      }
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!(pos->flags & SWP_NOMOVE)) shape_->moveTo(pos->x, pos->y);
      return false;
    }
    case WM_TIMER:
      if (wParam != kCaptionFadeTimer) return false;
      if (activeness() == (active_ ? 1.0 : 0.0)) {
        KillTimer(hwnd(), kCaptionFadeTimer);
        captionFade_.stop();
      }
      invalidateTitle();
      return true;
    case WM_ACTIVATE: {
      const bool active = LOWORD(wParam) != WA_INACTIVE;
      if (active != active_ && painter().captionFadeMs() > 0) {
        // The timer runs only while the title fades.
        fadeFrom_ = activeness();
        captionFade_.start(GetTickCount(), painter().captionFadeMs());
        SetTimer(hwnd(), kCaptionFadeTimer, kFadeFrameMs, nullptr);
      }
      active_ = active;
      invalidateTitle();
      return false;
    }
    case WM_PAINT: {
      win::PaintScope scope(hwnd());
      paint(scope.dc());
      return true;
    }
    case WM_ERASEBKGND:
      result = TRUE;
      return true;
    case WM_COMMAND:
      if (const auto* b = buttonById(LOWORD(wParam))) {
        if (HIWORD(wParam) == BN_CLICKED && b->kind != TitleButton::SystemMenu) execute(commandOf(b->kind));
        if (HIWORD(wParam) == BN_DBLCLK && b->kind == TitleButton::SystemMenu) execute(FrameCommand::Close);
        return true;
      }
      return false;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (const auto* b = buttonById(static_cast<int>(item.CtlID))) {
        const bool maximized = shapeState().maximized;
        b->button->drawFading(item, [&](HDC dc, const RECT& bounds, ButtonState state) {
          painter().paintTitleButton(dc, bounds, b->kind, maximized, state);
        });
        result = TRUE;
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace ui
