#include "ui/message_form_win.h"

#include "app/application_win.h"
#include "app/lifecycle.h"
#include "resources/texts.h"
#include "ui/message_layout.h"

namespace ui {
namespace {

constexpr const wchar_t* kWindowClass = L"QuenvarMessageBox";
constexpr int kTextId = 100;
constexpr int kIconSize = 32;
constexpr int kMessageFontHeight = 14;  // cell height, as the font is specified
constexpr Size kButtonSize{75, 23};
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

Rect toRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

HWND child(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, const Rect& r, int id) {
  return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.width(), r.height(), parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), moduleInstance(), nullptr);
}

// The monitor of the program's active window, else the primary one.
HMONITOR targetMonitor() {
  HWND active = GetActiveWindow();
  return MonitorFromWindow(active, MONITOR_DEFAULTTOPRIMARY);
}

struct DisableSearch {
  HWND self;
  HWND application;
  std::vector<HWND>* disabled;
};

BOOL CALLBACK disableVisible(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<DisableSearch*>(param);
  if (hwnd != search->self && hwnd != search->application && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
    EnableWindow(hwnd, FALSE);
    search->disabled->push_back(hwnd);
  }
  return TRUE;
}

}  // namespace

MessageForm::MessageForm(std::wstring_view text, MessageKind kind) : text_(text), kind_(kind) {}

MessageForm::~MessageForm() { destroy(); }

bool MessageForm::build() {
  const wchar_t* caption = kind_ == MessageKind::Error ? texts::kCaptionError : texts::kCaptionInformation;
  background_ = Brush(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
  if (!create({kWindowClass, 0, nullptr, nullptr}, kExStyle, caption, kStyle, 0, 0, 0, 0,
              app::application().hwnd())) {
    return false;
  }
  font_ = Font(CreateFontW(kMessageFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           texts::kMessageFontName));

  MessageMetrics metrics;
  {
    WindowDC dc(hwnd());
    Selection font(dc.get(), font_.get());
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
  metrics.icon = {kIconSize, kIconSize};
  metrics.button = kButtonSize;
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  metrics.frame = {frame.right - frame.left, frame.bottom - frame.top};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(targetMonitor(), &monitor);
  metrics.workArea = toRect(monitor.rcWork);
  metrics.monitor = toRect(monitor.rcMonitor);

  const MessageLayout layout = layoutMessage(metrics);
  SetWindowPos(hwnd(), nullptr, layout.window.left, layout.window.top, layout.window.width(),
               layout.window.height(), SWP_NOZORDER | SWP_NOACTIVATE);

  HWND icon = child(hwnd(), L"STATIC", L"", SS_ICON | SS_REALSIZECONTROL, layout.icon, -1);
  const wchar_t* stock = kind_ == MessageKind::Error ? IDI_HAND : IDI_ASTERISK;
  SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, stock)), 0);
  // Owner-drawn so that only CR and LF break it; its window text stays the message.
  child(hwnd(), L"STATIC", text_.c_str(), SS_OWNERDRAW | SS_NOPREFIX, layout.text, kTextId);
  HWND button = child(hwnd(), L"BUTTON", texts::kOk, WS_TABSTOP | BS_DEFPUSHBUTTON, layout.button, IDOK);
  SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  return true;
}

void MessageForm::drawText(const DRAWITEMSTRUCT& item) const {
  Selection font(item.hDC, font_.get());
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, GetSysColor(COLOR_WINDOWTEXT));
  FillRect(item.hDC, &item.rcItem, background_.get());
  int y = item.rcItem.top;
  for (std::wstring_view line : splitLines(text_)) {
    ExtTextOutW(item.hDC, item.rcItem.left, y, ETO_CLIPPED, &item.rcItem, line.data(),
                static_cast<UINT>(line.size()), nullptr);
    y += lineHeight_;
  }
}

void MessageForm::enableOthers(bool enable) {
  if (enable) {
    for (HWND hwnd : disabled_) EnableWindow(hwnd, TRUE);
    disabled_.clear();
    return;
  }
  DisableSearch search{hwnd(), app::application().hwnd(), &disabled_};
  EnumThreadWindows(GetCurrentThreadId(), &disableVisible, reinterpret_cast<LPARAM>(&search));
}

int MessageForm::showModal() {
  auto& application = app::application();
  if (!build()) {
    MessageBoxW(nullptr, text_.c_str(), application.title().c_str(), MB_ICONERROR | MB_OK);
    return app::kModalCancel;
  }
  enableOthers(false);
  ShowWindow(hwnd(), SW_SHOW);
  application.syncTaskbarButton();
  SetForegroundWindow(hwnd());
  SetFocus(GetDlgItem(hwnd(), IDOK));

  application.beginModal(hwnd());
  while (result_ == 0 && !application.terminated()) application.handleMessage();
  application.endModal();
  if (result_ == 0) result_ = app::kModalCancel;

  enableOthers(true);
  ShowWindow(hwnd(), SW_HIDE);
  application.syncTaskbarButton();
  destroy();
  return result_;
}

LRESULT MessageForm::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Enter and Escape arrive as IDOK and IDCANCEL; OK is default and cancel.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) result_ = app::kModalOk;
      return 0;
    case WM_CLOSE:
      result_ = app::kModalCancel;
      return 0;
    case WM_DRAWITEM:
      drawText(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(background_.get());
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(hwnd(), &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, background_.get());
      return TRUE;
    }
    default:
      return Window::handleMessage(message, wParam, lParam);
  }
}

}  // namespace ui
