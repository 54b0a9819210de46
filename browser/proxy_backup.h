#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "helpers/relay_address.h"

namespace relay {

struct RegistryValue {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  bool operator==(const RegistryValue&) const = default;
};

// Where the browser's settings live, where the user's own are kept while the
// relay has them switched, the record of what the last start put in place,
// and the note of a switch under way (see switch_journal.h).
enum class SettingsKey { Internet, Saved, Relay, Journal };

class SettingsStore {
 public:
  enum class Read { Present, Absent, Failed };
  virtual Read read(SettingsKey key, std::wstring_view name, RegistryValue& value) = 0;
  virtual bool write(SettingsKey key, std::wstring_view name, const RegistryValue& value) = 0;
  // True also when the value was not there.
  virtual bool remove(SettingsKey key, std::wstring_view name) = 0;
  // Removes one of the program's keys (Saved, Relay) whole; true also when there was none.
  virtual bool clear(SettingsKey key) = 0;

 protected:
  ~SettingsStore() = default;
};

// The values the registry scripts touch.
inline constexpr std::array<std::wstring_view, 4> kProxyValues = {L"ProxyEnable", L"ProxyServer", L"ProxyOverride",
                                                                  L"AutoConfigURL"};
// Written last: a copy or record without it was cut short and does not count.
inline constexpr std::wstring_view kSavedMark = L"SavedCopyComplete";

// RelayLeftOver: the values in place already point at the relay (left by a
// crash, maybe of an older version): they are not the user's, none are kept.
enum class SaveResult { Saved, AlreadySaved, RelayLeftOver, Failed };
// ConnectionsUnreadable: the plain values came back, but the connections'
// own settings in the copy could not be read; they follow the plain values.
enum class RestoreResult { Restored, NothingSaved, Failed, ConnectionsUnreadable };

// A string value's text; empty for any other type.
std::wstring stringValue(const RegistryValue& value);
// ProxyEnable is a DWORD other than 0.
bool proxyEnabled(SettingsStore& store);

// The settings point at `relay` (in.reg's) or at the shipped relay, which
// older versions and crashed runs may have left.
bool pointsAtAnyRelay(SettingsStore& store, const RelayAddress& relay);

// Keeps the user's values (absent ones as absent). A copy kept already stays
// while the relay's setting is still in place (after a crash the values are
// the relay's, not the user's); once the user has set something else it is
// dropped and the new setting kept instead.
SaveResult saveUserSettings(SettingsStore& store, const RelayAddress& relay);
// Records the values now in place as the relay's, once a start has put them there.
bool recordRelaySetting(SettingsStore& store);
// The stop's rule: the settings are the relay's while they are exactly what
// the last start recorded, or, with no record, while a copy is kept (a start
// cut short before its record, or a copy of an older version) and the
// settings point at the relay.
bool relaySettingInPlace(SettingsStore& store, const RelayAddress& relay);
// A complete copy of the user's values is kept.
bool copyKept(SettingsStore& store);
// A stop's way back, cut short, is all that changed the settings since the
// last record: each value is still the record's or already the copy's.
bool onTheWayBack(SettingsStore& store);
// The settings are the user's: the copy and the record are stale.
bool forgetRelaySetting(SettingsStore& store);
// The browser goes through a proxy server or a proxy script: what in.reg is
// there to bring about.
bool proxySwitchedOn(SettingsStore& store);

// Puts the kept values back exactly and deletes the ones that were absent;
// the copy stays. NothingSaved when no complete copy is kept.
RestoreResult restorePlainValues(SettingsStore& store);
// The same, then drops the copy and the record. On failure the copy stays
// for the next stop.
RestoreResult restoreUserSettings(SettingsStore& store);

}  // namespace relay
