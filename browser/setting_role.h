#pragma once

#include <cstdint>

#include "browser/proxy_backup.h"
#include "browser/scripts_role.h"
#include "helpers/relay_address.h"

namespace relay {

// Getting the browser's settings to oneself, among copies of the program.
// Unrecovered: held, but what a run cut short began could not be finished.
enum class SettingsAccess { Granted, Busy, Unrecovered };

// How long a copy waits for another to finish changing the settings: two
// imports at most, with room to spare.
inline constexpr std::uint32_t kSettingsWaitSeconds = 2 * kImportLimitSeconds + 10;

// The browser's proxy setting: the user's kept while the relay has it, the
// relay's recorded, and where it points.
class BrowserSetting {
 public:
  // Waits, bounded, with the program's messages handled, until no other copy
  // of the program is changing the settings, then keeps them to this one
  // until unlockSettings (the calls nest). Taking them first finishes what a
  // run cut short began (see switch_journal.h); `relay` is in.reg's.
  virtual SettingsAccess lockSettings(const RelayAddress& relay) = 0;
  virtual void unlockSettings() = 0;
  // Notes the start under way, then keeps the user's setting.
  virtual SaveResult saveUserSettings(const RelayAddress& relay) = 0;
  // After in.reg: every connection follows what it set, recorded as the
  // relay's setting; the start's note goes.
  virtual void settleRelaySetting() = 0;
  // The settings are still the relay's (see relaySettingInPlace in proxy_backup.h).
  virtual bool relaySettingInPlace(const RelayAddress& relay) = 0;
  // The settings are the user's: drops the kept copy, the record and the note.
  virtual void forgetRelaySetting() = 0;
  // Notes the switch back under way, before out.reg.
  virtual void noteSwitchBack(const RelayAddress& relay) = 0;
  // Puts the user's setting back; the note goes once all of it is back.
  virtual RestoreResult restoreUserSettings() = 0;
  // Tells running programs, browsers above all, that the settings changed.
  virtual void announceSettingsChanged() = 0;
  // The browser's settings send it to this address.
  virtual bool proxyPointsAt(const RelayAddress& relay) = 0;

 protected:
  ~BrowserSetting() = default;
};

}  // namespace relay
