#include <windows.h>

#include <memory>

#include "app/application_win.h"
#include "ui/frm_proxy.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  auto& application = app::application();
  if (!application.initialize()) return 1;

  // The reference is set before the window is built: the creation handler
  // already runs through it.
  FrmProxy = new TFrmProxy;
  std::unique_ptr<ui::Form> mainForm(FrmProxy);
  FrmProxy->build();
  application.adoptMainForm(std::move(mainForm));

  return application.run();
}
