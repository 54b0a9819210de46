#include "browser/system_setting_win.h"

#include <windows.h>

#include "browser/per_connection_win.h"
#include "browser/relay_setting.h"
#include "browser/setting_restore.h"
#include "browser/settings_notice_win.h"
#include "browser/switch_journal.h"

namespace relay {
namespace {

// Copies of the program change the settings one at a time (same session:
// the settings are the user's, and a user's copies share a session).
constexpr const wchar_t* kSettingsMutexName = L"Local\\Quenvar.ProxySettings";
constexpr DWORD kSettingsWaitMs = kSettingsWaitSeconds * 1000;

}  // namespace

SettingsAccess SystemBrowserSetting::lockSettings(const RelayAddress& relay) {
  if (locks_ > 0) {
    ++locks_;
    return SettingsAccess::Granted;
  }
  if (!mutex_.valid()) mutex_ = win::KernelHandle(CreateMutexW(nullptr, FALSE, kSettingsMutexName));
  // Without the mutex (the name taken by another kind of object) nothing can
  // be waited for; the steps still go on, as they did before copies waited.
  if (mutex_.valid()) {
    HANDLE mutex = mutex_.get();
    if (window_.waitForAny(&mutex, 1, kSettingsWaitMs) != 0) return SettingsAccess::Busy;
  }
  ++locks_;
  WinInetConnections connections;
  switch (recoverUnfinishedSwitch(settings_, connections, relay)) {
    case Recovery::Nothing:
      return SettingsAccess::Granted;
    case Recovery::Finished:
      announceSettingsChanged();
      return SettingsAccess::Granted;
    case Recovery::Failed:
    default:
      return SettingsAccess::Unrecovered;
  }
}

void SystemBrowserSetting::unlockSettings() {
  if (locks_ == 0 || --locks_ > 0) return;
  if (mutex_.valid()) ReleaseMutex(mutex_.get());
}

SaveResult SystemBrowserSetting::saveUserSettings(const RelayAddress& relay) {
  if (!noteSwitch(settings_, SwitchUnderWay::Start, relay)) {
    clearSwitchNote(settings_);
    return SaveResult::Failed;
  }
  SaveResult saved = relay::saveUserSettings(settings_, relay);
  if (saved == SaveResult::Saved) {
    WinInetConnections connections;
    if (!saveConnections(settings_, connections)) saved = SaveResult::Failed;
  }
  if (saved == SaveResult::Failed) forgetRelaySetting();
  return saved;
}

void SystemBrowserSetting::settleRelaySetting() {
  WinInetConnections connections;
  followPlainValues(settings_, connections, proxyEnabled(settings_));
  if (relay::recordRelaySetting(settings_)) clearSwitchNote(settings_);
}

bool SystemBrowserSetting::relaySettingInPlace(const RelayAddress& relay) {
  return relay::relaySettingInPlace(settings_, relay);
}

void SystemBrowserSetting::forgetRelaySetting() {
  relay::forgetRelaySetting(settings_);
  clearSwitchNote(settings_);
}

void SystemBrowserSetting::noteSwitchBack(const RelayAddress& relay) {
  noteSwitch(settings_, SwitchUnderWay::Stop, relay);
}

RestoreResult SystemBrowserSetting::restoreUserSettings() {
  // Where out.reg left the setting, recorded: a run cut short from here on
  // finishes the way back, and a setting the user makes later is told apart.
  relay::recordRelaySetting(settings_);
  WinInetConnections connections;
  const RestoreResult restored = restoreUserSetting(settings_, connections);
  // Until all of it is back the note stays: the next stop or start finishes.
  if (restored != RestoreResult::Failed) clearSwitchNote(settings_);
  return restored;
}

void SystemBrowserSetting::announceSettingsChanged() { announceInternetSettingsChanged(); }

// The plain values first: WinINet is asked only to confirm them, since
// asking it may write defaults of its own into the settings (Wine's does).
bool SystemBrowserSetting::proxyPointsAt(const RelayAddress& relay) {
  if (!pointsAtRelay(settings_, relay)) return false;
  WinInetConnections connections;
  bool points = false;
  return connectionPointsAt(connections, relay, points) ? points : true;
}

}  // namespace relay
