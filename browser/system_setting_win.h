#pragma once

#include "browser/setting_role.h"
#include "browser/settings_store_win.h"
#include "helpers/host_window_win.h"
#include "win/handles_win.h"

namespace relay {

// The current user's proxy setting on this system: the registry's plain
// values and WinINet's per-connection copy, changed by one copy of the
// program at a time.
class SystemBrowserSetting final : public BrowserSetting {
 public:
  explicit SystemBrowserSetting(HostWindow& window) : window_(window) {}

  SettingsAccess lockSettings(const RelayAddress& relay) override;
  void unlockSettings() override;
  SaveResult saveUserSettings(const RelayAddress& relay) override;
  void settleRelaySetting() override;
  bool relaySettingInPlace(const RelayAddress& relay) override;
  void forgetRelaySetting() override;
  void noteSwitchBack(const RelayAddress& relay) override;
  RestoreResult restoreUserSettings() override;
  void announceSettingsChanged() override;
  bool proxyPointsAt(const RelayAddress& relay) override;

 private:
  HostWindow& window_;
  RegistrySettingsStore settings_;
  win::KernelHandle mutex_;
  int locks_ = 0;
};

}  // namespace relay
