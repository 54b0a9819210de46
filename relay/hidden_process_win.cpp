#include "relay/hidden_process_win.h"

#include "relay/helper_search.h"

namespace relay {

win::KernelHandle startHidden(const std::wstring& program, std::wstring commandLine, const std::wstring& folder,
                              DWORD& error) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    error = GetLastError();
    return {};
  }
  error = 0;
  win::KernelHandle thread(info.hThread);
  return win::KernelHandle(info.hProcess);
}

LaunchResult launchClient(const std::wstring& path, win::KernelHandle& process) {
  DWORD error = 0;
  process = startHidden(path, L"\"" + path + L"\"", folderOf(path), error);
  return {process.valid(), error};
}

ClientStatus clientStatus(const win::KernelHandle& process) {
  DWORD code = 0;
  // No process to look at: assume it runs.
  if (!process.valid() || !GetExitCodeProcess(process.get(), &code) || code == STILL_ACTIVE) return {true, 0};
  return {false, code};
}

}  // namespace relay
