// A settings store in memory for the tests of the kept copy: four keys of
// values; any value can be made to fail.
#pragma once

#include <map>
#include <set>
#include <string>

#include "browser/proxy_backup.h"

namespace fakes {

inline relay::RegistryValue dword(std::uint8_t v) { return {4, {v, 0, 0, 0}}; }
inline relay::RegistryValue text(const std::string& s) {
  relay::RegistryValue v{1, {}};
  for (char c : s) v.data.insert(v.data.end(), {static_cast<std::uint8_t>(c), 0});
  v.data.insert(v.data.end(), {0, 0});
  return v;
}

using Values = std::map<std::wstring, relay::RegistryValue>;

class FakeStore final : public relay::SettingsStore {
 public:
  Values internet;
  Values saved;
  Values record;
  Values journal;
  std::set<std::wstring> failingReads;
  std::set<std::wstring> failingWrites;
  bool failRemoveSaved = false;

  using Read = relay::SettingsStore::Read;
  Read read(relay::SettingsKey key, std::wstring_view name, relay::RegistryValue& value) override {
    if (failingReads.count(std::wstring(name))) return Read::Failed;
    const Values& values = of(key);
    auto it = values.find(std::wstring(name));
    if (it == values.end()) return Read::Absent;
    value = it->second;
    return Read::Present;
  }
  bool write(relay::SettingsKey key, std::wstring_view name, const relay::RegistryValue& value) override {
    if (failingWrites.count(std::wstring(name))) return false;
    of(key)[std::wstring(name)] = value;
    return true;
  }
  bool remove(relay::SettingsKey key, std::wstring_view name) override {
    of(key).erase(std::wstring(name));
    return true;
  }
  bool clear(relay::SettingsKey key) override {
    if (failRemoveSaved && key == relay::SettingsKey::Saved) return false;
    of(key).clear();
    return true;
  }

 private:
  Values& of(relay::SettingsKey key) {
    switch (key) {
      case relay::SettingsKey::Internet:
        return internet;
      case relay::SettingsKey::Saved:
        return saved;
      case relay::SettingsKey::Journal:
        return journal;
      case relay::SettingsKey::Relay:
      default:
        return record;
    }
  }
};

}  // namespace fakes
