#include "ui/frm_proxy.h"

#include "app/application_win.h"
#include "relay/launcher_win.h"
#include "relay/process_sweep.h"
#include "relay/toolhelp_win.h"
#include "resources/texts.h"

TFrmProxy* FrmProxy = nullptr;

namespace {

constexpr const wchar_t* kWindowClass = L"TFrmProxy";
constexpr DWORD kStyle = WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
constexpr int kDesignLeft = 192;
constexpr int kDesignTop = 114;
constexpr int kWidth = 404;
constexpr int kHeight = 265;

}  // namespace

TFrmProxy::~TFrmProxy() { destroy(); }

void TFrmProxy::build() {
  auto& application = app::application();
  create({kWindowClass, 0, application.icon(), GetSysColorBrush(COLOR_BTNFACE)}, 0, texts::kProgramCaption, kStyle,
         kDesignLeft, kDesignTop, kWidth, kHeight, application.hwnd());

  bsTrayIcon1.setIcon(application.smallIcon());
  bsTrayIcon1.setHint(texts::kProgramCaption);
  bsTrayIcon1.MinimizedOnStart = true;
  bsTrayIcon1.loaded();

  FormCreate();
}

void TFrmProxy::FormCreate() { excute_(); }

void TFrmProxy::FormCloseQuery(bool&) { exit_(); }

void TFrmProxy::bsSkinButton1Click() { excute_(); }

void TFrmProxy::bsSkinButton2Click() { close(); }

void TFrmProxy::bsSkinButton3Click() { exit_(); }

void TFrmProxy::excute_() { relay::start(bsTrayIcon1.Tag, *this); }

void TFrmProxy::exit_() { relay::stop(bsTrayIcon1.Tag, *this); }

void TFrmProxy::openClient() { relay::openClient(hwnd()); }

void TFrmProxy::importScript(relay::Script script) { relay::importScript(script); }

void TFrmProxy::endClientProcesses() {
  relay::ToolHelpProcessList processes;
  relay::endClientProcesses(processes);
}

void TFrmProxy::showMessage(std::wstring_view text, relay::MessageKind kind) {
  bsSkinMessage1.ShowMessageBox(text, static_cast<ui::MessageKind>(kind), ui::MessageButtons::Ok, 0);
}
