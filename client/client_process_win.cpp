#include "client/client_process_win.h"

#include <windows.h>

#include "helpers/helper_search.h"
#include "helpers/hidden_process_win.h"

namespace relay {

LaunchResult launchClient(const std::wstring& path, const std::wstring& commandLine, win::KernelHandle& process,
                          win::KernelHandle& job) {
  DWORD error = 0;
  job = win::KernelHandle(CreateJobObjectW(nullptr, nullptr));
  process = startHidden(path, commandLine, folderOf(path), error, job.get());
  if (!process.valid()) job.reset();
  return {process.valid(), error, {}};
}

ClientStatus clientStatus(const win::KernelHandle& process) {
  DWORD code = 0;
  // No process to look at: assume it runs.
  if (!process.valid() || !GetExitCodeProcess(process.get(), &code) || code == STILL_ACTIVE) return {true, 0};
  return {false, code};
}

}  // namespace relay
