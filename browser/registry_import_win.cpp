#include "browser/registry_import_win.h"

#include "helpers/helper_search.h"
#include "helpers/hidden_process_win.h"

namespace relay {
namespace {

// The console tool runs with the caller's rights; the editor asks for the
// highest ones, which an administrator under UAC cannot get silently. A
// 32-bit program asking for System32 is given SysWOW64's copy: the same
// import for the current user's keys.
constexpr const wchar_t* kRegistryTool = L"\\reg.exe";
constexpr DWORD kEndWaitMs = 5000;

std::wstring registryTool() {
  wchar_t system[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(system, n) + kRegistryTool;
}

}  // namespace

win::KernelHandle startImport(const std::wstring& script, DWORD& error) {
  const std::wstring tool = registryTool();
  if (tool.empty()) {
    error = ERROR_PATH_NOT_FOUND;
    return {};
  }
  return startHidden(tool, importCommandLine(script), {}, error);
}

ImportResult importOutcome(const win::KernelHandle& tool, bool finished) {
  if (!finished) {
    TerminateProcess(tool.get(), 1);
    WaitForSingleObject(tool.get(), kEndWaitMs);
    return {ImportResult::Status::TimedOut, 0};
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(tool.get(), &code)) return {ImportResult::Status::Failed, GetLastError()};
  return {code == 0 ? ImportResult::Status::Imported : ImportResult::Status::Failed, code};
}

}  // namespace relay
