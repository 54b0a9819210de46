#include <windows.h>

#include <memory>

#include "app/frm_proxy.h"
#include "resources/window_classes.h"
#include "win/application_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  auto& application = win::application();
  if (!application.initialize(window_classes::kApplication)) return 1;

  auto mainForm = std::make_unique<TFrmProxy>();
  TFrmProxy& form = *mainForm;
  form.build();
  application.adoptMainForm(std::move(mainForm));
  // Started once the form is the main one, so that an exit during the start ends the program.
  form.startAtLaunch();

  return application.run();
}
