#pragma once

#include "browser/proxy_backup.h"

namespace relay {

// The current user's Internet settings, and the program's own key for the
// copy of them it keeps while the relay is on.
class RegistrySettingsStore final : public SettingsStore {
 public:
  Read read(SettingsKey key, std::wstring_view name, RegistryValue& value) override;
  bool write(SettingsKey key, std::wstring_view name, const RegistryValue& value) override;
  bool remove(SettingsKey key, std::wstring_view name) override;
  bool clear(SettingsKey key) override;
};

}  // namespace relay
