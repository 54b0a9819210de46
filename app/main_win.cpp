#include <windows.h>

#include <memory>

#include "app/frm_proxy.h"
#include "resources/window_classes.h"
#include "win/application_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  auto& application = win::application();
  if (!application.initialize(window_classes::kApplication)) return 1;

  auto mainForm = std::make_unique<TFrmProxy>();
  mainForm->build();
  application.adoptMainForm(std::move(mainForm));

  return application.run();
}
