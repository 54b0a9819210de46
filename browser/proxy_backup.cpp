#include "browser/proxy_backup.h"

#include <string>

#include "browser/proxy_server.h"
#include "browser/relay_setting.h"

namespace relay {
namespace {

using Read = SettingsStore::Read;

constexpr std::uint32_t kDword = 4;  // REG_DWORD
constexpr std::uint32_t kString = 1;  // REG_SZ
constexpr std::uint32_t kExpandString = 2;  // REG_EXPAND_SZ

bool complete(SettingsStore& store, SettingsKey key, Read& result) {
  RegistryValue mark;
  result = store.read(key, kSavedMark, mark);
  return result == Read::Present;
}

bool dwordOn(const RegistryValue& value) {
  return value.type == kDword && value.data.size() == 4 &&
         (value.data[0] | value.data[1] | value.data[2] | value.data[3]) != 0;
}

// Copies the four values from one key to another, absent ones as absent, and
// marks the copy complete.
bool copyValues(SettingsStore& store, SettingsKey from, SettingsKey to) {
  for (std::wstring_view name : kProxyValues) {
    RegistryValue value;
    switch (store.read(from, name, value)) {
      case Read::Present:
        if (!store.write(to, name, value)) return false;
        break;
      case Read::Absent:
        break;
      case Read::Failed:
        return false;
    }
  }
  const RegistryValue mark{kDword, {1, 0, 0, 0}};
  return store.write(to, kSavedMark, mark);
}

bool sameValues(SettingsStore& store, SettingsKey a, SettingsKey b) {
  for (std::wstring_view name : kProxyValues) {
    RegistryValue first;
    RegistryValue second;
    const Read readFirst = store.read(a, name, first);
    const Read readSecond = store.read(b, name, second);
    if (readFirst == Read::Failed || readSecond == Read::Failed || readFirst != readSecond) return false;
    if (readFirst == Read::Present && !(first == second)) return false;
  }
  return true;
}

// The kept copy still stands for the user's setting: the relay's is in place.
bool copyStillStands(SettingsStore& store, const RelayAddress& relay) {
  Read recordRead;
  if (complete(store, SettingsKey::Relay, recordRead)) return sameValues(store, SettingsKey::Internet, SettingsKey::Relay);
  return pointsAtAnyRelay(store, relay);
}

}  // namespace

std::wstring stringValue(const RegistryValue& value) {
  std::wstring s;
  if (value.type != kString && value.type != kExpandString) return s;
  for (std::size_t i = 0; i + 1 < value.data.size(); i += 2) {
    const wchar_t c = static_cast<wchar_t>(value.data[i] | (value.data[i + 1] << 8));
    if (c == 0) break;
    s += c;
  }
  return s;
}

bool proxyEnabled(SettingsStore& store) {
  RegistryValue enable;
  return store.read(SettingsKey::Internet, L"ProxyEnable", enable) == Read::Present && dwordOn(enable);
}

bool pointsAtAnyRelay(SettingsStore& store, const RelayAddress& relay) {
  return pointsAtRelay(store, relay) || pointsAtRelay(store, kShippedRelay);
}

SaveResult saveUserSettings(SettingsStore& store, const RelayAddress& relay) {
  Read markRead;
  if (complete(store, SettingsKey::Saved, markRead) && copyStillStands(store, relay)) return SaveResult::AlreadySaved;
  if (markRead == Read::Failed || !forgetRelaySetting(store)) return SaveResult::Failed;
  if (pointsAtAnyRelay(store, relay)) return SaveResult::RelayLeftOver;
  return copyValues(store, SettingsKey::Internet, SettingsKey::Saved) ? SaveResult::Saved : SaveResult::Failed;
}

bool recordRelaySetting(SettingsStore& store) {
  return store.clear(SettingsKey::Relay) && copyValues(store, SettingsKey::Internet, SettingsKey::Relay);
}

bool relaySettingInPlace(SettingsStore& store, const RelayAddress& relay) {
  Read recordRead;
  if (complete(store, SettingsKey::Relay, recordRead)) return sameValues(store, SettingsKey::Internet, SettingsKey::Relay);
  Read markRead;
  const bool kept = complete(store, SettingsKey::Saved, markRead);
  // A key that cannot be read: better the stop's way back than the relay left on.
  if (recordRead == Read::Failed || markRead == Read::Failed) return true;
  return kept && pointsAtAnyRelay(store, relay);
}

bool copyKept(SettingsStore& store) {
  Read markRead;
  return complete(store, SettingsKey::Saved, markRead);
}

bool onTheWayBack(SettingsStore& store) {
  Read read;
  if (!complete(store, SettingsKey::Relay, read) || !complete(store, SettingsKey::Saved, read)) return false;
  for (std::wstring_view name : kProxyValues) {
    RegistryValue now;
    const Read readNow = store.read(SettingsKey::Internet, name, now);
    if (readNow == Read::Failed) return false;
    const auto sameIn = [&](SettingsKey key) {
      RegistryValue there;
      const Read readThere = store.read(key, name, there);
      return readThere == readNow && (readNow == Read::Absent || there == now);
    };
    if (!sameIn(SettingsKey::Relay) && !sameIn(SettingsKey::Saved)) return false;
  }
  return true;
}

bool forgetRelaySetting(SettingsStore& store) {
  const bool copyGone = store.clear(SettingsKey::Saved);
  return store.clear(SettingsKey::Relay) && copyGone;
}

bool proxySwitchedOn(SettingsStore& store) {
  if (proxyEnabled(store)) return true;
  RegistryValue script;
  return store.read(SettingsKey::Internet, L"AutoConfigURL", script) == Read::Present && !stringValue(script).empty();
}

RestoreResult restorePlainValues(SettingsStore& store) {
  Read markRead;
  if (!complete(store, SettingsKey::Saved, markRead)) {
    return markRead == Read::Failed ? RestoreResult::Failed : RestoreResult::NothingSaved;
  }
  bool whole = true;
  for (std::wstring_view name : kProxyValues) {
    RegistryValue value;
    switch (store.read(SettingsKey::Saved, name, value)) {
      case Read::Present:
        whole = store.write(SettingsKey::Internet, name, value) && whole;
        break;
      case Read::Absent:
        whole = store.remove(SettingsKey::Internet, name) && whole;
        break;
      case Read::Failed:
        whole = false;
        break;
    }
  }
  return whole ? RestoreResult::Restored : RestoreResult::Failed;
}

RestoreResult restoreUserSettings(SettingsStore& store) {
  const RestoreResult plain = restorePlainValues(store);
  if (plain == RestoreResult::NothingSaved) store.clear(SettingsKey::Relay);
  // A copy left behind holds the values now in place: harmless.
  if (plain == RestoreResult::Restored) forgetRelaySetting(store);
  return plain;
}

}  // namespace relay
