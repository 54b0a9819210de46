#pragma once

#include <windows.h>

#include "browser/per_connection.h"
#include "win/handles_win.h"

namespace relay {

// WinINet's per-connection option, for the LAN connection and every dial-up
// or VPN entry. WinINet and the RAS library are loaded for the object's life
// only: start-up need not pay for them.
class WinInetConnections final : public ConnectionStore {
 public:
  WinInetConnections();
  bool names(std::vector<std::wstring>& names) override;
  bool query(const std::wstring& connection, ConnectionSetting& setting) override;
  bool set(const std::wstring& connection, const ConnectionSetting& setting) override;

 private:
  using OptionFn = BOOL(WINAPI*)(void*, DWORD, void*, DWORD*);
  using SetOptionFn = BOOL(WINAPI*)(void*, DWORD, void*, DWORD);
  win::Library wininet_;
  OptionFn queryOption_ = nullptr;
  SetOptionFn setOption_ = nullptr;
};

}  // namespace relay
