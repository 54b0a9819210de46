#include <windows.h>

#include <memory>

#include "app/frm_proxy.h"
#include "resources/window_classes.h"
#include "win/application_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  auto& application = win::application();
  if (!application.initialize(window_classes::kApplication)) return 1;

  // The reference is set before the window is built: the creation handler
  // already runs through it.
  FrmProxy = new TFrmProxy;
  std::unique_ptr<win::Form> mainForm(FrmProxy);
  FrmProxy->build();
  application.adoptMainForm(std::move(mainForm));

  return application.run();
}
