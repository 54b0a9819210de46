#include "browser/per_connection_win.h"

#include <ras.h>
#include <raserror.h>
#include <wininet.h>

#include <memory>

#include "browser/settings_notice_win.h"
#include "win/system_win.h"

namespace relay {
namespace {

using EnumEntriesFn = DWORD(WINAPI*)(const wchar_t*, const wchar_t*, RASENTRYNAMEW*, DWORD*, DWORD*);

std::wstring taken(wchar_t* text) {
  if (text == nullptr) return {};
  std::wstring copy(text);
  GlobalFree(text);
  return copy;
}

INTERNET_PER_CONN_OPTION_LISTW optionList(const std::wstring& connection, INTERNET_PER_CONN_OPTIONW* options,
                                          DWORD count) {
  INTERNET_PER_CONN_OPTION_LISTW list{};
  list.dwSize = sizeof list;
  list.pszConnection = connection.empty() ? nullptr : const_cast<wchar_t*>(connection.c_str());
  list.dwOptionCount = count;
  list.pOptions = options;
  return list;
}

}  // namespace

WinInetConnections::WinInetConnections() : wininet_(win::loadSystemLibrary(L"wininet.dll")) {
  queryOption_ = win::lateBound<OptionFn>(wininet_.get(), "InternetQueryOptionW");
  setOption_ = win::lateBound<SetOptionFn>(wininet_.get(), "InternetSetOptionW");
}

bool WinInetConnections::names(std::vector<std::wstring>& names) {
  names.assign(1, std::wstring());
  // No RAS library, or no entries: the LAN connection alone.
  win::Library ras(win::loadSystemLibrary(L"rasapi32.dll"));
  const auto enumEntries = win::lateBound<EnumEntriesFn>(ras.get(), "RasEnumEntriesW");
  if (enumEntries == nullptr) return true;
  DWORD bytes = sizeof(RASENTRYNAMEW);
  DWORD count = 0;
  std::unique_ptr<RASENTRYNAMEW[]> entries;
  DWORD status = ERROR_BUFFER_TOO_SMALL;
  // Twice at most: the first call tells the size when one entry is too few.
  for (int attempt = 0; attempt < 2 && status == ERROR_BUFFER_TOO_SMALL; ++attempt) {
    const DWORD capacity = bytes / sizeof(RASENTRYNAMEW) + 1;
    entries.reset(new RASENTRYNAMEW[capacity]);
    entries[0].dwSize = sizeof(RASENTRYNAMEW);
    bytes = capacity * sizeof(RASENTRYNAMEW);
    status = enumEntries(nullptr, nullptr, entries.get(), &bytes, &count);
  }
  if (status != ERROR_SUCCESS) return status == ERROR_CANNOT_OPEN_PHONEBOOK;
  for (DWORD i = 0; i < count; ++i) names.emplace_back(entries[i].szEntryName);
  return true;
}

bool WinInetConnections::query(const std::wstring& connection, ConnectionSetting& setting) {
  if (queryOption_ == nullptr) return false;
  // The flags as the user set them; older versions know only the plain flags.
  // A WinINet that refused the former once will not learn it in this process,
  // and every query can cost a proxy auto-detection (Wine's does one).
  static bool flagsUiUnknown = false;
  INTERNET_PER_CONN_OPTIONW options[4] = {};
  options[0].dwOption = flagsUiUnknown ? INTERNET_PER_CONN_FLAGS : INTERNET_PER_CONN_FLAGS_UI;
  options[1].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
  options[2].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
  options[3].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
  INTERNET_PER_CONN_OPTION_LISTW list = optionList(connection, options, 4);
  DWORD size = sizeof list;
  if (!queryOption_(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size)) {
    if (flagsUiUnknown) return false;
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    size = sizeof list;
    if (!queryOption_(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size)) return false;
    flagsUiUnknown = true;
  }
  setting.flags = options[0].Value.dwValue;
  setting.scriptUrl = taken(options[1].Value.pszValue);
  setting.server = taken(options[2].Value.pszValue);
  setting.bypass = taken(options[3].Value.pszValue);
  return true;
}

bool WinInetConnections::set(const std::wstring& connection, const ConnectionSetting& setting) {
  if (setOption_ == nullptr) return false;
  INTERNET_PER_CONN_OPTIONW options[4] = {};
  options[0].dwOption = INTERNET_PER_CONN_FLAGS;
  options[0].Value.dwValue = setting.flags;
  options[1].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
  options[1].Value.pszValue = const_cast<wchar_t*>(setting.scriptUrl.c_str());
  options[2].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
  options[2].Value.pszValue = const_cast<wchar_t*>(setting.server.c_str());
  options[3].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
  options[3].Value.pszValue = const_cast<wchar_t*>(setting.bypass.c_str());
  INTERNET_PER_CONN_OPTION_LISTW list = optionList(connection, options, 4);
  return setOption_(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof list);
}

}  // namespace relay
