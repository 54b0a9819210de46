#include "ui/skin_button_win.h"

#include <string>

#include "resources/window_messages.h"
#include "win/handles_win.h"

namespace ui {
namespace {

constexpr UINT_PTR kFadeTimer = timer_ids::kButtonFade;

bool fadesBetween(ButtonState a, ButtonState b) {
  const auto calm = [](ButtonState s) { return s == ButtonState::Normal || s == ButtonState::Highlighted; };
  return a != b && calm(a) && calm(b);
}

}  // namespace

std::wstring SkinButton::caption() const {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
  return text;
}

SkinButton::~SkinButton() {
  if (hwnd_ != nullptr) {
    unhook(hwnd_);
    DestroyWindow(hwnd_);
  }
}

bool SkinButton::create(HWND parent, int id, const wchar_t* caption, const win::Rect& bounds, HFONT font, bool tabStop) {
  font_ = font;
  const DWORD style = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | (tabStop ? WS_TABSTOP : 0);
  hwnd_ = CreateWindowExW(0, L"BUTTON", caption, style, bounds.left,
                          bounds.top, bounds.width(), bounds.height(), parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (hwnd_ == nullptr) return false;
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The plain window-procedure swap: the subclass helpers of the common
  // controls would load version 6 of them, megabytes for nothing here.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  buttonProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SkinButton::subclassProc)));
  return buttonProc_ != nullptr;
}

void SkinButton::unhook(HWND hwnd) {
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(buttonProc_));
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
}

void SkinButton::setHot(bool hot) {
  if (hot_ == hot) return;
  hot_ = hot;
  if (hot) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd_, 0};
    TrackMouseEvent(&track);
  }
  InvalidateRect(hwnd_, nullptr, FALSE);
}

LRESULT CALLBACK SkinButton::subclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* button = reinterpret_cast<SkinButton*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_NCDESTROY) {
    const WNDPROC original = button->buttonProc_;
    button->unhook(hwnd);
    button->hwnd_ = nullptr;
    return CallWindowProcW(original, hwnd, message, wParam, lParam);
  }
  return button->handle(message, wParam, lParam);
}

bool SkinButton::pointerInside(LPARAM lParam) const {
  RECT client;
  GetClientRect(hwnd_, &client);
  const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  return PtInRect(&client, p) != FALSE;
}

void SkinButton::setPressed(bool pressed) { SendMessageW(hwnd_, BM_SETSTATE, pressed ? TRUE : FALSE, 0); }

LRESULT SkinButton::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  if (mouseOnly) {
    // The system button's own press would take the focus from the form's
    // controls; this one tracks the press itself.
    switch (message) {
      case WM_LBUTTONDOWN:
        if (onPress) {
          onPress();
          return 0;
        }
        [[fallthrough]];
      case WM_LBUTTONDBLCLK:
        // A quick second click is a click of its own; the system-menu button
        // (onPress) keeps its double-click notice.
        if (onPress) break;
        tracking_ = true;
        SetCapture(hwnd_);
        setPressed(true);
        return 0;
      case WM_MOUSEMOVE: {
        const bool inside = pointerInside(lParam);
        setHot(inside);
        if (tracking_) setPressed(inside);
        return 0;
      }
      case WM_LBUTTONUP:
        if (tracking_) {
          const bool inside = pointerInside(lParam);
          tracking_ = false;
          ReleaseCapture();
          setPressed(false);
          if (inside) {
            SendMessageW(GetParent(hwnd_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd_), BN_CLICKED),
                         reinterpret_cast<LPARAM>(hwnd_));
          }
        }
        return 0;
      case WM_CAPTURECHANGED:
        if (tracking_) {
          tracking_ = false;
          setPressed(false);
        }
        return 0;
      case WM_SETFOCUS:
        // Should the focus land here anyway, it goes back where it came from.
        if (wParam != 0 && IsWindow(reinterpret_cast<HWND>(wParam))) SetFocus(reinterpret_cast<HWND>(wParam));
        return 0;
      case WM_GETDLGCODE:
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_CHAR:
        return 0;
      default:
        break;
    }
  }
  switch (message) {
    case WM_MOUSEMOVE:
      setHot(true);
      break;
    case WM_MOUSELEAVE:
      setHot(false);
      break;
    case WM_TIMER:
      if (wParam == kFadeTimer) {
        // The timer lives only while a fade runs.
        if (fadeProgress() >= 1.0) {
          KillTimer(hwnd_, kFadeTimer);
          fade_.stop();
        }
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      if (onPress) {
        onPress();
        return 0;
      }
      break;
    case WM_GETDLGCODE: {
      // Enter is the focused button's own key: it clicks at once.
      const auto* msg = reinterpret_cast<const MSG*>(lParam);
      if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) return DLGC_WANTALLKEYS;
      break;
    }
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        SendMessageW(GetParent(hwnd_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd_), BN_CLICKED),
                     reinterpret_cast<LPARAM>(hwnd_));
        return 0;
      }
      break;
    default:
      break;
  }
  return CallWindowProcW(buttonProc_, hwnd_, message, wParam, lParam);
}

ButtonState SkinButton::state(const DRAWITEMSTRUCT& item) const {
  if (item.itemState & ODS_DISABLED) return ButtonState::Disabled;
  if (item.itemState & ODS_SELECTED) return ButtonState::Pressed;
  if (hot_ || (!mouseOnly && (item.itemState & ODS_FOCUS))) return ButtonState::Highlighted;
  return ButtonState::Normal;
}

void SkinButton::draw(const DRAWITEMSTRUCT& item, const ButtonPainter& painter) {
  const std::wstring text = caption();
  drawFading(item, [&](HDC dc, const RECT& bounds, ButtonState s) { painter.paint(dc, bounds, s, text.c_str(), font_); });
}

void SkinButton::startFade(ButtonState from) {
  fadeFrom_ = from;
  fade_.start(GetTickCount(), fadeMs);
  SetTimer(hwnd_, kFadeTimer, kFadeFrameMs, nullptr);
}

double SkinButton::fadeProgress() const {
  return fade_.progress(GetTickCount());
}

void SkinButton::drawFading(const DRAWITEMSTRUCT& item, const FacePaint& paint) {
  const ButtonState now = state(item);
  if (now != shown_) {
    if (fadeMs > 0 && fadesBetween(shown_, now)) {
      startFade(shown_);
    } else {
      fade_.stop();
    }
    shown_ = now;
  }
  const double progress = fadeProgress();
  if (progress >= 1.0 || !fadesBetween(fadeFrom_, now)) {
    paint(item.hDC, item.rcItem, now);
    return;
  }
  // The new look over the old one, more opaque as the fade goes on.
  const RECT& r = item.rcItem;
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  win::MemoryDC memory(item.hDC);
  win::Bitmap face(CreateCompatibleBitmap(item.hDC, width, height));
  {
    win::Selection selected(memory.get(), face.get());
    const RECT local{0, 0, width, height};
    paint(item.hDC, r, fadeFrom_);
    paint(memory.get(), local, now);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(255 * progress), 0};
    GdiAlphaBlend(item.hDC, r.left, r.top, width, height, memory.get(), 0, 0, width, height, blend);
  }
}

void PlainButtonPainter::paint(HDC dc, const RECT& bounds, State state, const wchar_t* caption, HFONT font) const {
  RECT face = bounds;
  FillRect(dc, &face, GetSysColorBrush(state == State::Highlighted ? COLOR_3DLIGHT : COLOR_BTNFACE));
  DrawEdge(dc, &face, state == State::Pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  if (state == State::Pressed) OffsetRect(&face, 1, 1);
  win::Selection selected(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(state == State::Disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  DrawTextW(dc, caption, -1, &face, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void FlatButtonPainter::paint(HDC dc, const RECT& bounds, State state, const wchar_t* caption, HFONT font) const {
  RECT face = bounds;
  const int fill = state == State::Pressed ? COLOR_3DSHADOW : state == State::Highlighted ? COLOR_3DHIGHLIGHT : COLOR_BTNFACE;
  FillRect(dc, &face, GetSysColorBrush(fill));
  FrameRect(dc, &face, GetSysColorBrush(state == State::Normal ? COLOR_3DSHADOW : COLOR_HIGHLIGHT));
  win::Selection selected(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(state == State::Disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  DrawTextW(dc, caption, -1, &face, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace ui
