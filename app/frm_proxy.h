#pragma once

#include "app/frm_proxy_design.h"
#include "relay/controller.h"
#include "relay/system_host_win.h"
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

// The main window: owner of every component, home of the handlers and of the
// relay service's start and stop.
class TFrmProxy final : public win::Form, private relay::HostWindow, private win::ObjectWatcher {
 public:
  TFrmProxy();
  ~TFrmProxy() override;

  // Builds the window hidden, brings its components into being, lets them
  // finish loading, then runs the creation handler.
  void build();

  ui::SkinForm bsBusinessSkinForm1;
  skin::CompressedStoredSkin bsCompressedStoredSkin1;
  skin::SkinData bsSkinData1;
  ui::TrayIcon bsTrayIcon1;
  ui::SkinPopupMenu bsSkinPopupMenu1;
  ui::MenuItem N1;
  ui::MenuItem N2;
  ui::MenuItem N3;
  ui::MenuItem N4;
  ui::MenuItem N5;
  ui::MenuItem N6;
  ui::SkinMessage bsSkinMessage1;
  ui::SkinTextLabel bsSkinTextLabel1;
  ui::SkinButton bsSkinButton1;
  ui::SkinButton bsSkinButton2;
  ui::SkinButton bsSkinButton3;

  void FormCreate();
  void FormCloseQuery(bool& CanClose);
  void bsSkinButton1Click();
  void bsSkinButton2Click();
  void bsSkinButton3Click();
  void N1Click();
  void N4Click();
  void N6Click();

  void excute_();
  void exit_();

 protected:
  void closeQuery(bool& canClose) override { FormCloseQuery(canClose); }
  void sessionEndingUnasked() override;
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void createControls();
  void createTrayMenu();
  int systemTextHeight() const;
  struct ButtonBinding;
  static const ButtonBinding kButtonBindings[];
  static const ButtonBinding& binding(design::Command command);
  void onDrawItem(const DRAWITEMSTRUCT& item);

  int waitForAny(const HANDLE* objects, DWORD count, DWORD timeoutMs) override;
  void report(std::wstring_view text, relay::MessageKind kind) override;
  void watchObject(HANDLE object) override;
  void showWaiting(bool waiting) override;
  bool programEnding() const override;
  void objectSignalled() override { controller_.clientEnded(); }

  win::ClientPanel client_;
  win::Font labelFont_;
  win::Font buttonFont_;
  ui::PlainButtonPainter plainButtons_;
  const ui::ButtonPainter* buttonPainter_ = &plainButtons_;
  relay::SystemHost relayHost_;
  relay::Controller controller_;
};

// Refers to the main window from before its construction to the end.
extern TFrmProxy* FrmProxy;
