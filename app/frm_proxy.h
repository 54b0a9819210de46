#pragma once

#include <array>
#include <optional>

#include "app/frm_proxy_design.h"
#include "browser/system_scripts_win.h"
#include "browser/system_setting_win.h"
#include "client/system_client_win.h"
#include "client/system_relay_port_win.h"
#include "ways/system_tor_control_win.h"
#include "ways/system_ways_win.h"
#include "helpers/host_window_win.h"
#include "switch/controller.h"
#include "skin/skin_data_win.h"
#include "ui/skin_button_win.h"
#include "ui/skin_form_win.h"
#include "ui/skin_message_win.h"
#include "ui/skin_popup_menu_win.h"
#include "ui/skin_text_label_win.h"
#include "ui/tray_icon_win.h"
#include "win/client_panel_win.h"
#include "win/form_win.h"
#include "win/handles_win.h"

// The main window: owner of every component, and of the relay's start and
// stop, which it runs at launch and at closing.
class TFrmProxy final : public win::Form,
                        private relay::HostWindow,
                        private relay::ProgramLife,
                        private relay::Reporter,
                        private win::ObjectWatcher {
 public:
  TFrmProxy();
  ~TFrmProxy() override;

  // Builds the window hidden, brings its components into being and lets them
  // finish loading.
  void build();
  // The start at launch, once the form is the program's main one. Its box
  // still comes before the window counts as the main one: a close while it
  // is open stops and only hides the window.
  void startAtLaunch();

 protected:
  // Closing the window stops the relay first.
  void closeQuery(bool&) override { controller_.stop(); }
  void sessionEndingUnasked() override;
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void createControls();
  void createTrayMenu();
  int systemTextHeight() const;
  ui::SkinButton& button(design::Command command);
  void perform(design::Command command);
  // Starts the relay; an exit asked for meanwhile ends the program once the
  // start has said its last.
  void startRelay();
  void onDrawItem(const DRAWITEMSTRUCT& item);

  int waitForAny(const HANDLE* objects, DWORD count, DWORD timeoutMs) override;
  void report(std::wstring_view text, relay::MessageKind kind) override;
  void watchObject(HANDLE object, win::ObjectWatcher& watcher) override;
  void showStatus(std::wstring_view tip) override;
  std::wstring programFolder() override;
  bool programEnding() override;
  void objectSignalled() override { controller_.clientEnded(); }

  ui::SkinForm skinForm_;
  skin::CompressedStoredSkin storedSkin_;
  skin::SkinData skinData_;
  ui::TrayIcon trayIcon_;
  ui::SkinPopupMenu trayMenu_;
  std::array<ui::MenuItem, design::kTrayItems.size()> trayItems_;
  ui::SkinMessage messageBox_;
  ui::SkinTextLabel usageLabel_;
  ui::SkinButton startButton_;
  ui::SkinButton stopButton_;
  ui::SkinButton exitButton_;

  win::ClientPanel client_;
  win::Font labelFont_;
  win::Font buttonFont_;
  ui::PlainButtonPainter plainButtons_;
  const ui::ButtonPainter* buttonPainter_ = &plainButtons_;
  relay::SystemClient relayClient_;
  relay::SystemRelayPort relayPort_;
  relay::SystemTorControl torControl_;
  relay::SystemWays ways_;
  relay::SystemScripts scripts_;
  relay::SystemBrowserSetting browserSetting_;
  relay::Controller controller_;
  bool launching_ = false;  // the start at launch is on its way
  // Held while a start's steps run: an exit meanwhile ends the program once
  // the start has unwound and its last box is dismissed.
  std::optional<win::TerminationHold> startHold_;
};
