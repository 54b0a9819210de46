#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace relay {

struct RegistryValue {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  bool operator==(const RegistryValue&) const = default;
};

// Where the browser's settings live, and where the user's own are kept while
// the relay has them switched.
enum class SettingsKey { Internet, Saved };

class SettingsStore {
 public:
  enum class Read { Present, Absent, Failed };
  virtual Read read(SettingsKey key, std::wstring_view name, RegistryValue& value) = 0;
  virtual bool write(SettingsKey key, std::wstring_view name, const RegistryValue& value) = 0;
  // True also when the value was not there.
  virtual bool remove(SettingsKey key, std::wstring_view name) = 0;
  // Removes the saved copy whole; true also when there was none.
  virtual bool removeSaved() = 0;

 protected:
  ~SettingsStore() = default;
};

// The values the registry scripts touch.
inline constexpr std::array<std::wstring_view, 4> kProxyValues = {L"ProxyEnable", L"ProxyServer", L"ProxyOverride",
                                                                  L"AutoConfigURL"};
// Written last: a copy without it was cut short and is not the user's.
inline constexpr std::wstring_view kSavedMark = L"SavedCopyComplete";

enum class SaveResult { Saved, AlreadySaved, Failed };
enum class RestoreResult { Restored, NothingSaved, Failed };

// Keeps the user's values (absent ones as absent) unless a copy is kept
// already: after a crash the values in place are the relay's, not the user's.
SaveResult saveUserSettings(SettingsStore& store);
// The browser goes through a proxy server or a proxy script: what in.reg is
// there to bring about.
bool proxySwitchedOn(SettingsStore& store);

// Puts the kept values back exactly, deletes the ones that were absent, then
// drops the copy. On failure the copy stays for the next stop.
RestoreResult restoreUserSettings(SettingsStore& store);

}  // namespace relay
