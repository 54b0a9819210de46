#include "helpers/hidden_process_win.h"


namespace relay {

win::KernelHandle startHidden(const std::wstring& program, std::wstring commandLine, const std::wstring& folder,
                              DWORD& error, HANDLE job) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION info{};
  const DWORD flags = CREATE_NO_WINDOW | (job != nullptr ? CREATE_SUSPENDED : 0);
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    error = GetLastError();
    return {};
  }
  error = 0;
  win::KernelHandle thread(info.hThread);
  // Where jobs cannot nest (before Windows 8, inside another job) the client
  // runs outside one: it is still ended by itself and by the sweep.
  if (job != nullptr) {
    AssignProcessToJobObject(job, info.hProcess);
    ResumeThread(thread.get());
  }
  return win::KernelHandle(info.hProcess);
}

}  // namespace relay
