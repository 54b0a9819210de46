#include "app/frm_proxy.h"

#include "app/frm_proxy_design.h"
#include "resources/texts.h"
#include "resources/usage_text.h"
#include "resources/window_classes.h"
#include "skin/skin_geometry.h"
#include "win/application_win.h"
#include "win/system_win.h"

TFrmProxy* FrmProxy = nullptr;

namespace {

// No platform frame: the skinned form draws frame and title bar itself.
constexpr DWORD kStyle = WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
constexpr int kLabelId = 100;
constexpr int kFirstButtonId = 101;  // clear of IDOK and IDCANCEL, which dialog keys send

int buttonId(design::Command command) { return kFirstButtonId + static_cast<int>(command); }

}  // namespace

// Each button of the form with the handler its click is bound to. The tray
// menu's items are bound in createTrayMenu, in the menu's order.
struct TFrmProxy::ButtonBinding {
  design::Command command;
  ui::SkinButton TFrmProxy::*button;
  void (TFrmProxy::*onClick)();
};

const TFrmProxy::ButtonBinding TFrmProxy::kButtonBindings[] = {
    {design::Command::Start, &TFrmProxy::bsSkinButton1, &TFrmProxy::bsSkinButton1Click},
    {design::Command::Exit, &TFrmProxy::bsSkinButton2, &TFrmProxy::bsSkinButton2Click},
    {design::Command::Stop, &TFrmProxy::bsSkinButton3, &TFrmProxy::bsSkinButton3Click},
};

TFrmProxy::TFrmProxy()
    : relayHost_(*this), controller_(bsTrayIcon1.Tag, relayHost_) {}

TFrmProxy::~TFrmProxy() { destroy(); }

void TFrmProxy::build() {
  auto& application = win::application();
  create({window_classes::kMainForm, 0, application.icon(), nullptr}, kExStyle, texts::kProgramCaption, kStyle,
         design::kDesignLeft, design::kDesignTop, 0, 0, application.hwnd());
  // The icon goes into the tray first, so the user sees it sooner; its clicks
  // wait for the start box's message loop, when the skin and controls are there.
  bsTrayIcon1.setIcon(application.smallIcon());
  bsTrayIcon1.setHint(texts::kProgramCaption);
  bsTrayIcon1.MinimizedOnStart = true;
  bsTrayIcon1.PopupMenu = &bsSkinPopupMenu1;
  bsTrayIcon1.Form = hwnd();
  bsTrayIcon1.loaded();

  // The skin is in place before the client size is applied; without it the
  // window keeps working in a plain look.
  if (bsSkinData1.load(bsCompressedStoredSkin1)) {
    bsBusinessSkinForm1.setPainters(&bsSkinData1.frame(), &bsSkinData1.menu());
    bsSkinPopupMenu1.setPainter(&bsSkinData1.menu());
    buttonPainter_ = &bsSkinData1.button();
  }
  createControls();

  createTrayMenu();
  bsSkinMessage1.SkinData = &bsBusinessSkinForm1.painter();
  application.setMinimizeListener(&bsTrayIcon1);
  application.lifecycle().setStoppingForm(this);

  FormCreate();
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
  const SIZE window = bsBusinessSkinForm1.windowSize(clientWidth, clientHeight);
  SetWindowPos(hwnd(), nullptr, 0, 0, window.cx, window.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const auto metrics = bsBusinessSkinForm1.painter().metrics();
  client_.create(window_classes::kClientPanel, hwnd(),
                 {metrics.side, metrics.title, metrics.side + clientWidth, metrics.title + clientHeight});
  client_.setBackground(
      [this](HDC dc, const RECT& area) { bsBusinessSkinForm1.painter().paintClient(dc, area); });
  bsBusinessSkinForm1.TrayIcon = &bsTrayIcon1;
  bsBusinessSkinForm1.attach(*this, client_);

  const bool skinned = bsSkinData1.loaded();
  labelFont_ = win::Font(skinned ? skin::createSkinFont(bsSkinData1.skin().label.font)
                                : win::createFont(-11, L"MS Sans Serif"));
  buttonFont_ = win::Font(win::createFont(14, texts::kMessageFontName));
  const COLORREF labelColour = skinned ? bsSkinData1.skin().label.colour.colorref() : GetSysColor(COLOR_WINDOWTEXT);
  const int skinButtonHeight = skinned ? skin::buttonHeight(bsSkinData1.skin()) : 0;

  const win::Rect label{design::scaled(design::kLabel.left, textHeight), design::scaled(design::kLabel.top, textHeight),
                       design::scaled(design::kLabel.right, textHeight),
                       design::scaled(design::kLabel.bottom, textHeight)};
  bsSkinTextLabel1.create(client_.hwnd(), kLabelId, texts::usageText(), label, labelFont_.get(), labelColour);
  // Created in tab order, which is the order Tab walks them.
  for (const auto& design : design::buttonsInTabOrder()) {
    ui::SkinButton& button = this->*binding(design.command).button;
    button.FadeMs = buttonPainter_->fadeMs();
    button.create(client_.hwnd(), buttonId(design.command), design.caption,
                  design::buttonBounds(design, skinButtonHeight, textHeight), buttonFont_.get());
  }
}

void TFrmProxy::createTrayMenu() {
  N1 = {texts::kShowWindow, L"", [this] { N1Click(); }};
  N2 = {texts::kStartItem, L"", [this] { bsSkinButton1Click(); }};
  N5 = {texts::kStopItem, L"", [this] { bsSkinButton3Click(); }};
  N6 = {texts::kAboutItem, L"", [this] { N6Click(); }};
  N3 = {L"-", L"", nullptr};
  N4 = {texts::kExitItem, texts::kAltF4, [this] { N4Click(); }};
  bsSkinPopupMenu1.Items = {&N1, &N2, &N5, &N6, &N3, &N4};
}

const TFrmProxy::ButtonBinding& TFrmProxy::binding(design::Command command) {
  for (const auto& b : kButtonBindings) {
    if (b.command == command) return b;
  }
  return kButtonBindings[0];
}

void TFrmProxy::onDrawItem(const DRAWITEMSTRUCT& item) {
  if (item.hwndItem == bsSkinTextLabel1.hwnd()) {
    // The label has no background: the client's shows through.
    win::paintUnderChild(item, client_.hwnd(), [this](HDC dc, const RECT& area) { client_.paintBackground(dc, area); });
    bsSkinTextLabel1.draw(item);
    return;
  }
  for (const auto& b : kButtonBindings) {
    ui::SkinButton& button = this->*b.button;
    if (item.hwndItem == button.hwnd()) button.draw(item, *buttonPainter_);
  }
}

LRESULT TFrmProxy::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (bsBusinessSkinForm1.handle(message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        for (const auto& b : kButtonBindings) {
          if (LOWORD(wParam) == buttonId(b.command)) (this->*b.onClick)();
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

void TFrmProxy::FormCreate() { excute_(); }

void TFrmProxy::FormCloseQuery(bool&) { exit_(); }

void TFrmProxy::bsSkinButton1Click() { excute_(); }

void TFrmProxy::bsSkinButton2Click() { close(); }

void TFrmProxy::bsSkinButton3Click() { exit_(); }

void TFrmProxy::N1Click() {
  FrmProxy->show();
  bsTrayIcon1.formShown();
}

void TFrmProxy::N4Click() { close(); }

void TFrmProxy::N6Click() {
  bsSkinMessage1.ShowMessageBox(texts::kAbout, ui::MessageKind::Information, ui::MessageButtons::Ok, 0);
}

void TFrmProxy::excute_() { controller_.start(); }

void TFrmProxy::exit_() { controller_.stop(); }

void TFrmProxy::sessionEndingUnasked() { controller_.stop(relay::Controller::Report::Quiet); }

int TFrmProxy::waitForAny(const HANDLE* objects, DWORD count, DWORD timeoutMs) {
  return win::application().waitForAny(objects, count, timeoutMs);
}

void TFrmProxy::watchObject(HANDLE object) { win::application().watch(object, this); }

void TFrmProxy::showWaiting(bool waiting) {
  bsTrayIcon1.setHint(waiting ? texts::kWaitingForClient : texts::kProgramCaption);
  bsTrayIcon1.updateTip();
}

bool TFrmProxy::programEnding() const { return win::application().lifecycle().ending(); }

void TFrmProxy::report(std::wstring_view text, relay::MessageKind kind) {
  bsSkinMessage1.ShowMessageBox(text, static_cast<ui::MessageKind>(kind), ui::MessageButtons::Ok, 0);
}
