#include "helpers/hidden_process_win.h"

#include <optional>
#include <vector>

namespace relay {
namespace {

// Only `handle` is inherited, not every inheritable handle the program holds.
class InheritOnly {
 public:
  explicit InheritOnly(HANDLE& handle) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
      list_ = nullptr;
    } else if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &handle, sizeof handle,
                                          nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
    }
  }
  InheritOnly(const InheritOnly&) = delete;
  InheritOnly& operator=(const InheritOnly&) = delete;
  ~InheritOnly() {
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }
  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  std::vector<unsigned char> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

win::KernelHandle startHidden(const std::wstring& program, std::wstring commandLine, const std::wstring& folder,
                              DWORD& error, HANDLE job, HANDLE output) {
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  DWORD flags = CREATE_NO_WINDOW | (job != nullptr ? CREATE_SUSPENDED : 0);
  std::optional<InheritOnly> inherit;
  if (output != nullptr) {
    startup.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdOutput = startup.StartupInfo.hStdError = output;
    inherit.emplace(output);
    if (inherit->list() == nullptr) {
      error = GetLastError();
      return {};
    }
    startup.lpAttributeList = inherit->list();
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, output != nullptr, flags, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &info)) {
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
