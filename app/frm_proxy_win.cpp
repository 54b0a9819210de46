#include "app/frm_proxy.h"

#include <optional>

#include "app/frm_proxy_design.h"
#include "resources/control_ids.h"
#include "resources/texts.h"
#include "resources/usage_text.h"
#include "resources/window_classes.h"
#include "skin/skin_geometry.h"
#include "ui/frame_metrics.h"
#include "win/application_win.h"
#include "helpers/program_files_win.h"
#include "win/system_win.h"

namespace {

// No platform frame: the skinned form draws frame and title bar itself.
constexpr DWORD kStyle = WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

ui::MessageKind boxKind(relay::MessageKind kind) {
  switch (kind) {
    case relay::MessageKind::Error:
      return ui::MessageKind::Error;
    case relay::MessageKind::Information:
      return ui::MessageKind::Information;
  }
  return ui::MessageKind::Error;
}

}  // namespace

TFrmProxy::TFrmProxy()
    : relayClient_(*this, *this),
      relayPort_(*this, relayClient_),
      torControl_(*this, relayClient_),
      scripts_(*this),
      browserSetting_(*this),
      controller_({relayClient_, relayPort_, torControl_, ways_, scripts_, browserSetting_, *this}, *this) {}

TFrmProxy::~TFrmProxy() { destroy(); }

void TFrmProxy::build() {
  auto& application = win::application();
  create({window_classes::kMainForm, 0, application.icon(), nullptr}, kExStyle, texts::kProgramCaption, kStyle,
         design::kDesignLeft, design::kDesignTop, 0, 0, application.hwnd());
  // The icon goes into the tray first, so the user sees it sooner; its clicks
  // wait for the start box's message loop, when the skin and controls are there.
  trayIcon_.setIcon(application.smallIcon());
  trayIcon_.setHint(texts::kProgramCaption);
  trayIcon_.menu = &trayMenu_;
  trayIcon_.form = hwnd();
  trayIcon_.loaded();

  // The skin is in place before the client size is applied; without it the
  // window keeps working in a plain look.
  if (skinData_.load(storedSkin_)) {
    skinForm_.setPainters(&skinData_.frame(), &skinData_.menu());
    trayMenu_.setPainter(&skinData_.menu());
    buttonPainter_ = &skinData_.button();
  }
  createControls();

  createTrayMenu();
  messageBox_.frame = &skinForm_.painter();
  application.setMinimizeListener(&trayIcon_);
  application.lifecycle().setStoppingForm(this);
}

void TFrmProxy::startAtLaunch() {
  launching_ = true;
  startRelay();
  launching_ = false;
}

void TFrmProxy::startRelay() {
  // A start asked for from one of its own boxes is covered by the hold there.
  if (startHold_) {
    controller_.start();
    return;
  }
  startHold_.emplace(win::application().lifecycle());
  controller_.start();
  startHold_.reset();
}

int TFrmProxy::systemTextHeight() const {
  // The design's font is 宋体 with a 12-pixel character height at 96 dpi; its
  // character height on this system sets the scale. Internal leading is left
  // out so that a substituted face does not rescale the window.
  win::WindowDC dc(hwnd());
  const int height = -MulDiv(design::kDesignTextHeight, GetDeviceCaps(dc.get(), LOGPIXELSY), 96);
  win::Font font(win::createFont(height, texts::kMessageFontName, FW_NORMAL, GB2312_CHARSET));
  win::Selection selected(dc.get(), font.get());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc.get(), &tm);
  return tm.tmHeight - tm.tmInternalLeading;
}

void TFrmProxy::createControls() {
  const int textHeight = systemTextHeight();
  const int clientWidth = design::scaled(design::kClientWidth, textHeight);
  const int clientHeight = design::scaled(design::kClientHeight, textHeight);
  const SIZE window = skinForm_.windowSize(clientWidth, clientHeight);
  SetWindowPos(hwnd(), nullptr, 0, 0, window.cx, window.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const win::Rect inside = ui::clientAreaIn(skinForm_.painter().metrics(), {window.cx, window.cy});
  client_.create(window_classes::kClientPanel, hwnd(), {inside.left, inside.top, inside.right, inside.bottom});
  client_.setBackground(
      [this](HDC dc, const RECT& area) { skinForm_.painter().paintClient(dc, area); });
  skinForm_.trayIcon = &trayIcon_;
  skinForm_.attach(*this, client_);

  const bool skinned = skinData_.loaded();
  labelFont_ = win::Font(skinned ? skin::createSkinFont(skinData_.skin().label.font)
                                : win::createFont(-11, L"MS Sans Serif"));
  buttonFont_ = win::Font(win::createFont(14, texts::kMessageFontName));
  const COLORREF labelColour = skinned ? skinData_.skin().label.colour.colorref() : GetSysColor(COLOR_WINDOWTEXT);
  const int skinButtonHeight = skinned ? skin::buttonHeight(skinData_.skin()) : 0;

  const win::Rect label{design::scaled(design::kLabel.left, textHeight), design::scaled(design::kLabel.top, textHeight),
                       design::scaled(design::kLabel.right, textHeight),
                       design::scaled(design::kLabel.bottom, textHeight)};
  usageLabel_.create(client_.hwnd(), control_ids::kUsageLabel, texts::usageText(), label, labelFont_.get(), labelColour);
  // Created in tab order, which is the order Tab walks them.
  for (const auto& design : design::buttonsInTabOrder()) {
    ui::SkinButton& created = button(design.command);
    created.fadeMs = buttonPainter_->fadeMs();
    created.create(client_.hwnd(), design.id, design.caption,
                   design::buttonBounds(design, skinButtonHeight, textHeight), buttonFont_.get());
  }
}

void TFrmProxy::createTrayMenu() {
  for (std::size_t i = 0; i < trayItems_.size(); ++i) {
    const design::TrayItemDesign& item = design::kTrayItems[i];
    trayItems_[i] = {item.caption, item.shortcutText, nullptr};
    if (const auto command = item.command) trayItems_[i].onClick = [this, command] { perform(*command); };
    trayMenu_.items.push_back(&trayItems_[i]);
  }
}

ui::SkinButton& TFrmProxy::button(design::Command command) {
  switch (command) {
    case design::Command::Stop:
      return stopButton_;
    case design::Command::Exit:
      return exitButton_;
    default:
      return startButton_;
  }
}

void TFrmProxy::perform(design::Command command) {
  switch (command) {
    case design::Command::ShowWindow:
      show();
      trayIcon_.formShown();
      break;
    case design::Command::Start:
      startRelay();
      break;
    case design::Command::Stop:
      controller_.stop();
      break;
    case design::Command::About:
      messageBox_.show(texts::kAbout, ui::MessageKind::Information);
      break;
    case design::Command::Exit:
      close();
      break;
  }
}

void TFrmProxy::onDrawItem(const DRAWITEMSTRUCT& item) {
  if (item.hwndItem == usageLabel_.hwnd()) {
    // The label has no background: the client's shows through.
    win::paintUnderChild(item, client_.hwnd(), [this](HDC dc, const RECT& area) { client_.paintBackground(dc, area); });
    usageLabel_.draw(item);
    return;
  }
  for (const auto& design : design::kButtons) {
    ui::SkinButton& drawn = button(design.command);
    if (item.hwndItem == drawn.hwnd()) drawn.draw(item, *buttonPainter_);
  }
}

LRESULT TFrmProxy::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (skinForm_.handle(message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        for (const auto& design : design::kButtons) {
          if (LOWORD(wParam) == design.id) perform(design.command);
        }
      }
      return 0;
    case WM_DRAWITEM:
      onDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    default:
      return win::Form::handleMessage(message, wParam, lParam);
  }
}

void TFrmProxy::sessionEndingUnasked() { controller_.stop(relay::Controller::Report::Quiet); }

int TFrmProxy::waitForAny(const HANDLE* objects, DWORD count, DWORD timeoutMs) {
  return win::application().waitForAny(objects, count, timeoutMs);
}

void TFrmProxy::watchObject(HANDLE object, win::ObjectWatcher& watcher) {
  win::application().watch(object, &watcher);
}

void TFrmProxy::showStatus(std::wstring_view tip) {
  trayIcon_.setHint(std::wstring(tip.empty() ? std::wstring_view(texts::kProgramCaption) : tip));
  trayIcon_.updateTip();
}

std::wstring TFrmProxy::programFolder() { return relay::programPlace().folder; }

bool TFrmProxy::programEnding() { return win::application().lifecycle().ending(); }

void TFrmProxy::report(std::wstring_view text, relay::MessageKind kind) {
  // The start's steps are over: an exit from now on ends the program at once,
  // unless one came during them, whose stop this box then reports.
  if (startHold_ && !win::application().lifecycle().terminateHeld()) startHold_.reset();
  std::optional<win::NotYetMain> notYetMain;
  if (launching_) notYetMain.emplace(win::application().lifecycle());
  messageBox_.show(text, boxKind(kind));
}
