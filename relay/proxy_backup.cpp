#include "relay/proxy_backup.h"

namespace relay {
namespace {

using Read = SettingsStore::Read;

constexpr std::uint32_t kDword = 4;  // REG_DWORD

bool copyComplete(SettingsStore& store, Read& result) {
  RegistryValue mark;
  result = store.read(SettingsKey::Saved, kSavedMark, mark);
  return result == Read::Present;
}

}  // namespace

SaveResult saveUserSettings(SettingsStore& store) {
  Read markRead;
  if (copyComplete(store, markRead)) return SaveResult::AlreadySaved;
  if (markRead == Read::Failed || !store.removeSaved()) return SaveResult::Failed;
  for (std::wstring_view name : kProxyValues) {
    RegistryValue value;
    switch (store.read(SettingsKey::Internet, name, value)) {
      case Read::Present:
        if (!store.write(SettingsKey::Saved, name, value)) return SaveResult::Failed;
        break;
      case Read::Absent:
        break;
      case Read::Failed:
        return SaveResult::Failed;
    }
  }
  const RegistryValue mark{kDword, {1, 0, 0, 0}};
  return store.write(SettingsKey::Saved, kSavedMark, mark) ? SaveResult::Saved : SaveResult::Failed;
}

bool proxySwitchedOn(SettingsStore& store) {
  RegistryValue enable;
  if (store.read(SettingsKey::Internet, L"ProxyEnable", enable) == Read::Present && enable.type == kDword &&
      enable.data.size() == 4 && (enable.data[0] | enable.data[1] | enable.data[2] | enable.data[3]) != 0) {
    return true;
  }
  RegistryValue script;
  // A string of one terminating zero (two bytes) is empty.
  return store.read(SettingsKey::Internet, L"AutoConfigURL", script) == Read::Present && script.data.size() > 2 &&
         (script.data[0] != 0 || script.data[1] != 0);
}

RestoreResult restoreUserSettings(SettingsStore& store) {
  Read markRead;
  if (!copyComplete(store, markRead)) {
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
  if (!whole) return RestoreResult::Failed;
  // A copy left behind holds the values now in place: harmless.
  store.removeSaved();
  return RestoreResult::Restored;
}

}  // namespace relay
