#include "relay/settings_notice_win.h"

#include <windows.h>

#include <string>

#include "win/handles_win.h"

namespace relay {
namespace {

// From wininet.h: the notices that make WinINet's users read the settings anew.
constexpr DWORD kSettingsChanged = 39;  // INTERNET_OPTION_SETTINGS_CHANGED
constexpr DWORD kRefresh = 37;          // INTERNET_OPTION_REFRESH

using SetOptionFn = BOOL(WINAPI*)(void*, DWORD, void*, DWORD);

}  // namespace

HMODULE loadSystemLibrary(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  std::wstring path(folder, n);
  path += L'\\';
  path += name;
  return LoadLibraryW(path.c_str());
}

void announceInternetSettingsChanged() {
  // Loaded only here: start-up need not pay for WinINet.
  win::Library wininet(loadSystemLibrary(L"wininet.dll"));
  if (wininet.get() == nullptr) return;
  auto setOption = reinterpret_cast<SetOptionFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(wininet.get(), "InternetSetOptionW")));
  if (setOption == nullptr) return;
  setOption(nullptr, kSettingsChanged, nullptr, 0);
  setOption(nullptr, kRefresh, nullptr, 0);
}

}  // namespace relay
