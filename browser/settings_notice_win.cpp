#include "browser/settings_notice_win.h"

#include <windows.h>

#include <string>

#include "win/handles_win.h"
#include "win/system_win.h"

namespace relay {
namespace {

// From wininet.h: the notices that make WinINet's users read the settings anew.
constexpr DWORD kSettingsChanged = 39;  // INTERNET_OPTION_SETTINGS_CHANGED
constexpr DWORD kRefresh = 37;          // INTERNET_OPTION_REFRESH

using SetOptionFn = BOOL(WINAPI*)(void*, DWORD, void*, DWORD);

}  // namespace

void announceInternetSettingsChanged() {
  // Loaded only here: start-up need not pay for WinINet.
  win::Library wininet(win::loadSystemLibrary(L"wininet.dll"));
  const auto setOption = win::lateBound<SetOptionFn>(wininet.get(), "InternetSetOptionW");
  if (setOption == nullptr) return;
  setOption(nullptr, kSettingsChanged, nullptr, 0);
  setOption(nullptr, kRefresh, nullptr, 0);
}

}  // namespace relay
