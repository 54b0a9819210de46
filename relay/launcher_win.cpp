#include "relay/launcher_win.h"

#include <shellapi.h>

#include <string>

#include "relay/kernel_handle_win.h"
#include "relay/program_paths.h"

namespace relay {
namespace {

constexpr const wchar_t* kClient = L"tor.exe";
constexpr const wchar_t* kInScript = L"in.reg";
constexpr const wchar_t* kOutScript = L"out.reg";
constexpr const wchar_t* kRegistryEditor = L"\\regedit.exe";

std::wstring programFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  path.resize(path.find_last_of(L'\\') + 1);
  return path;
}

bool isFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring helperFile(const wchar_t* name) {
  const std::wstring folder = programFolder();
  return besideProgram(folder, name, isFile(folder + name));
}

std::wstring registryEditor() {
  wchar_t windows[MAX_PATH];
  const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(windows, n) + kRegistryEditor;
}

}  // namespace

void openClient(HWND owner) {
  ShellExecuteW(owner, L"open", helperFile(kClient).c_str(), nullptr, nullptr, SW_HIDE);
}

void importScript(Script script) {
  const std::wstring editor = registryEditor();
  if (editor.empty()) return;
  std::wstring commandLine = silentImportCommandLine(helperFile(script == Script::In ? kInScript : kOutScript));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION info{};
  if (CreateProcessW(editor.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &info)) {
    KernelHandle process(info.hProcess);
    KernelHandle thread(info.hThread);
  }
}

}  // namespace relay
