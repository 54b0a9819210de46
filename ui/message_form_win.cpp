#include "ui/message_form_win.h"

#include "resources/control_ids.h"
#include "resources/texts.h"
#include "resources/window_classes.h"
#include "ui/dpi_scale.h"
#include "ui/message_layout.h"
#include "ui/skin_popup_menu_win.h"
#include "win/application_win.h"
#include "win/lifecycle.h"
#include "win/system_win.h"

namespace ui {
namespace {

constexpr int kTextId = control_ids::kBoxText;
constexpr int kIconId = control_ids::kBoxIcon;
// Enter presses OK only because the dialog manager sends IDOK.
static_assert(control_ids::kBoxOk == IDOK);
// At 96 dpi; above it they grow with the system's DPI.
constexpr int kIconSize = 32;
constexpr int kMessageFontHeight = 14;  // cell height, as the font is specified
constexpr win::Size kButtonSize{75, 23};
// The frame and caption bar are drawn by the skin's painter, not the platform.
constexpr DWORD kStyle = WS_POPUP | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;


win::Rect offset(const win::Rect& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

HWND child(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, const win::Rect& r, int id) {
  return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.width(), r.height(), parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), win::moduleInstance(), nullptr);
}

// The monitor of the program's active window, else the primary one.
HMONITOR targetMonitor() {
  HWND active = GetActiveWindow();
  return MonitorFromWindow(active, MONITOR_DEFAULTTOPRIMARY);
}

}  // namespace

MessageForm::MessageForm(std::wstring_view text, MessageKind kind, const FramePainter* frame)
    : text_(text), kind_(kind), frame_(frame) {}

MessageForm::~MessageForm() { destroy(); }

bool MessageForm::build() {
  caption_ = kind_ == MessageKind::Error ? texts::kCaptionError : texts::kCaptionInformation;
  const wchar_t* caption = caption_.c_str();
  if (!create({window_classes::kMessageBox, 0, nullptr, nullptr}, kExStyle, caption, kStyle, 0, 0, 0, 0,
              win::application().hwnd())) {
    return false;
  }
  const int dpi = win::systemDpi();
  iconSize_ = scaleToDpi(kIconSize, dpi);
  font_ = win::Font(win::createFont(scaleToDpi(kMessageFontHeight, dpi), texts::kMessageFontName));

  MessageMetrics metrics;
  {
    win::WindowDC dc(hwnd());
    win::Selection font(dc.get(), font_.get());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc.get(), &tm);
    lineHeight_ = tm.tmHeight;
    for (std::wstring_view line : splitLines(text_)) {
      SIZE extent{};
      GetTextExtentPoint32W(dc.get(), line.data(), static_cast<int>(line.size()), &extent);
      metrics.lineWidths.push_back(extent.cx);
    }
  }
  metrics.lineHeight = lineHeight_;
  metrics.icon = {iconSize_, iconSize_};
  metrics.button = {scaleToDpi(kButtonSize.cx, dpi), scaleToDpi(kButtonSize.cy, dpi)};
  metrics.dpi = dpi;
  const FrameMetrics frame = painter().metrics();
  metrics.frame = windowSizeFor(frame, {0, 0});
  metrics.minWindowWidth = painter().minWindowWidth();
  const win::MonitorAreas monitor = win::monitorOf(targetMonitor());
  metrics.workArea = monitor.work;
  metrics.monitor = monitor.monitor;

  MessageLayout layout = layoutMessage(metrics);
  layout.icon = offset(layout.icon, frame.side, frame.title);
  layout.text = offset(layout.text, frame.side, frame.title);
  layout.button = offset(layout.button, frame.side, frame.title);
  SetWindowPos(hwnd(), nullptr, layout.window.left, layout.window.top, layout.window.width(),
               layout.window.height(), SWP_NOZORDER | SWP_NOACTIVATE);

  // The system's icon from its frame of this size, not stretched from 32 px;
  // predefined icons load only shared.
  const wchar_t* stock = kind_ == MessageKind::Error ? IDI_HAND : IDI_ASTERISK;
  icon_ = static_cast<HICON>(LoadImageW(nullptr, stock, IMAGE_ICON, iconSize_, iconSize_, LR_SHARED));
  if (icon_ == nullptr) icon_ = LoadIconW(nullptr, stock);
  child(hwnd(), L"STATIC", L"", SS_OWNERDRAW, layout.icon, kIconId);
  // Owner-drawn so that only CR and LF break it; its window text stays the message.
  child(hwnd(), L"STATIC", text_.c_str(), SS_OWNERDRAW | SS_NOPREFIX, layout.text, kTextId);
  return ok_.create(hwnd(), control_ids::kBoxOk, texts::kOk, layout.button, font_.get());
}

void MessageForm::drawItem(const DRAWITEMSTRUCT& item) {
  if (item.CtlID == control_ids::kBoxOk) {
    ok_.draw(item, flatButton_);
    return;
  }
  // Icon and text have no background of their own: the box's shows through.
  win::paintUnderChild(item, hwnd(), [this](HDC dc, const RECT& area) { painter().paintClient(dc, area); });
  if (item.CtlID == kIconId) {
    DrawIconEx(item.hDC, item.rcItem.left, item.rcItem.top, icon_, iconSize_, iconSize_, 0, nullptr, DI_NORMAL);
    return;
  }
  win::Selection font(item.hDC, font_.get());
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, GetSysColor(COLOR_WINDOWTEXT));
  int y = item.rcItem.top;
  for (std::wstring_view line : splitLines(text_)) {
    ExtTextOutW(item.hDC, item.rcItem.left, y, ETO_CLIPPED, &item.rcItem, line.data(),
                static_cast<UINT>(line.size()), nullptr);
    y += lineHeight_;
  }
}

void MessageForm::flashTaskbarButton(bool flash) {
  if (flash == flashing_) return;
  flashing_ = flash;
  // The application window carries the program's taskbar button.
  FLASHWINFO info{sizeof info, win::application().hwnd(), static_cast<DWORD>(flash ? FLASHW_TRAY | FLASHW_TIMER : FLASHW_STOP), 0, 0};
  FlashWindowEx(&info);
}

int MessageForm::showModal() {
  auto& application = win::application();
  if (!build()) {
    // The system's own box still tells an information from an error.
    const UINT icon = kind_ == MessageKind::Error ? MB_ICONERROR : MB_ICONINFORMATION;
    MessageBoxW(nullptr, text_.c_str(), application.title().c_str(), icon | MB_OK);
    return win::kModalCancel;
  }
  SkinPopupMenu::closeOpen();
  HWND previouslyActive = GetActiveWindow();
  application.beginModal(hwnd());
  ShowWindow(hwnd(), SW_SHOW);
  application.syncTaskbarButton();
  // Windows lets the program take the foreground only while the user works
  // with it (or right after a tray-menu command); otherwise the taskbar
  // button flashes until the user comes to the box.
  if (!SetForegroundWindow(hwnd()) || GetForegroundWindow() != hwnd()) flashTaskbarButton(true);
  SetFocus(ok_.hwnd());

  while (result_ == 0 && !application.terminated()) application.handleMessage();
  if (result_ == 0) result_ = win::kModalCancel;

  flashTaskbarButton(false);
  application.endModal();
  // The window that was active before the box gets the keyboard back.
  if (previouslyActive != nullptr && IsWindowVisible(previouslyActive) && IsWindowEnabled(previouslyActive)) {
    SetActiveWindow(previouslyActive);
  }
  ShowWindow(hwnd(), SW_HIDE);
  application.syncTaskbarButton();
  destroy();
  return result_;
}

LRESULT MessageForm::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Enter and Escape arrive as IDOK and IDCANCEL; OK is default and cancel.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) result_ = win::kModalOk;
      return 0;
    case WM_CLOSE:
      result_ = win::kModalCancel;
      return 0;
    case WM_DRAWITEM:
      drawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT: {
      win::PaintScope paint(hwnd());
      const HDC dc = paint.dc();
      const RECT window = paint.client();
      const FrameMetrics frame = painter().metrics();
      RECT caption{frame.side, 0, window.right - frame.side, frame.title};
      painter().paintFrame(dc, window, caption, caption_.c_str(), GetActiveWindow() == hwnd() ? 1.0 : 0.0);
      RECT inside{frame.side, frame.title, window.right - frame.side, window.bottom - frame.bottom};
      painter().paintClient(dc, inside);
      return 0;
    }
    case WM_NCHITTEST: {
      // The caption bar moves the box.
      POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ScreenToClient(hwnd(), &p);
      return p.y < painter().metrics().title ? HTCAPTION : HTCLIENT;
    }
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_CONTEXTMENU:
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    case WM_ACTIVATE: {
      RECT window;
      GetClientRect(hwnd(), &window);
      window.bottom = painter().metrics().title;
      InvalidateRect(hwnd(), &window, FALSE);
      // OK is the box's one control: it takes the keyboard back whenever the
      // box is activated again, as when a box stacked on it closes.
      if (LOWORD(wParam) != WA_INACTIVE && ok_.hwnd() != nullptr) {
        flashTaskbarButton(false);
        SetFocus(ok_.hwnd());
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return win::Window::handleMessage(message, wParam, lParam);
}

}  // namespace ui
