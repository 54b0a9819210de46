#include "relay/launcher_win.h"

#include "win/system_win.h"

namespace relay {
namespace {

// The console tool runs with the caller's rights; the editor asks for the
// highest ones, which an administrator under UAC cannot get silently. A
// 32-bit program asking for System32 is given SysWOW64's copy: the same
// import for the current user's keys.
constexpr const wchar_t* kRegistryTool = L"\\reg.exe";
constexpr const wchar_t* kSearchPathVariable = L"PATH";
constexpr DWORD kEndWaitMs = 5000;

std::wstring environmentVariable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD n = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(n < size ? n : 0);
  return value;
}

std::wstring registryTool() {
  wchar_t system[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(system, n) + kRegistryTool;
}

bool fileIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  win::KernelHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return file.valid() && GetFileInformationByHandle(file.get(), &info);
}

}  // namespace

bool SystemFileSystem::isFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SystemFileSystem::sameFile(const std::wstring& a, const std::wstring& b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  if (fileIdentity(a, first) && fileIdentity(b, second)) {
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
  }
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

ProgramPlace programPlace() {
  ProgramPlace place;
  place.file = win::exePath();
  const auto cut = place.file.find_last_of(L'\\');
  if (cut != std::wstring::npos) place.folder = place.file.substr(0, cut + 1);
  place.searchPath = environmentVariable(kSearchPathVariable);
  return place;
}

LaunchResult launchClient(const std::wstring& path, win::KernelHandle& process) {
  std::wstring commandLine = L"\"" + path + L"\"";
  const std::wstring folder = folderOf(path);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION info{};
  // No console for a console client, also where another terminal is the default.
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    return {false, GetLastError()};
  }
  win::KernelHandle thread(info.hThread);
  process.reset(info.hProcess);
  return {true, 0};
}

ClientStatus clientStatus(const win::KernelHandle& process) {
  DWORD code = 0;
  // No process to look at: assume it runs.
  if (!process.valid() || !GetExitCodeProcess(process.get(), &code) || code == STILL_ACTIVE) return {true, 0};
  return {false, code};
}

win::KernelHandle startImport(const std::wstring& script, DWORD& error) {
  error = 0;
  const std::wstring tool = registryTool();
  if (tool.empty()) {
    error = ERROR_PATH_NOT_FOUND;
    return {};
  }
  std::wstring commandLine = importCommandLine(script);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(tool.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &info)) {
    error = GetLastError();
    return {};
  }
  win::KernelHandle thread(info.hThread);
  return win::KernelHandle(info.hProcess);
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
