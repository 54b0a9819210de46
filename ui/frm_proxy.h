#pragma once

#include "relay/controller.h"
#include "relay/system_host_win.h"
#include "ui/client_panel_win.h"
#include "ui/form_win.h"
#include "ui/gdi_win.h"
#include "ui/skin_button_win.h"
#include "ui/skin_data_win.h"
#include "ui/skin_form_win.h"
#include "ui/skin_message_win.h"
#include "ui/skin_popup_menu_win.h"
#include "ui/skin_text_label_win.h"
#include "ui/tray_icon_win.h"

// The main window: owner of every component, home of the handlers and of the
// relay service's start and stop.
class TFrmProxy final : public ui::Form {
 public:
  TFrmProxy();
  ~TFrmProxy() override;

  // Builds the window hidden, brings its components into being, lets them
  // finish loading, then runs the creation handler.
  void build();

  ui::SkinForm bsBusinessSkinForm1;
  ui::CompressedStoredSkin bsCompressedStoredSkin1;
  ui::SkinData bsSkinData1;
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
  ui::SkinButton& button(design::Command command);
  void onDrawItem(const DRAWITEMSTRUCT& item);

  void showMessage(std::wstring_view text, relay::MessageKind kind);

  ui::ClientPanel client_;
  ui::Font labelFont_;
  ui::Font buttonFont_;
  ui::PlainButtonPainter plainButtons_;
  const ui::ButtonPainter* buttonPainter_ = &plainButtons_;
  relay::SystemHost relayHost_;
  relay::Controller controller_;
};

// Refers to the main window from before its construction to the end.
extern TFrmProxy* FrmProxy;
