#include "browser/settings_store_win.h"

#include <windows.h>

#include <string>

#include "helpers/program_key.h"
#include "win/handles_win.h"

namespace relay {
namespace {

constexpr const wchar_t* kInternetSettings = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const wchar_t* kSavedKey = L"Software\\Quenvar\\SavedProxySettings";
constexpr const wchar_t* kRelayKey = L"Software\\Quenvar\\RelaySetting";
constexpr const wchar_t* kJournalKey = L"Software\\Quenvar\\SwitchUnderWay";

const wchar_t* path(SettingsKey key) {
  switch (key) {
    case SettingsKey::Internet:
      return kInternetSettings;
    case SettingsKey::Saved:
      return kSavedKey;
    case SettingsKey::Journal:
      return kJournalKey;
    case SettingsKey::Relay:
    default:
      return kRelayKey;
  }
}

LSTATUS open(SettingsKey key, REGSAM access, win::RegistryKey& opened) {
  HKEY handle = nullptr;
  const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, path(key), 0, access, &handle);
  opened = win::RegistryKey(handle);
  return status;
}

LSTATUS create(SettingsKey key, win::RegistryKey& created) {
  HKEY handle = nullptr;
  const LSTATUS status =
      RegCreateKeyExW(HKEY_CURRENT_USER, path(key), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr);
  created = win::RegistryKey(handle);
  return status;
}

bool gone(LSTATUS status) { return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND; }

// The program's key goes once it is empty. Only then: the way in that
// worked last is a value of its own there, and a key's values go with it.
void dropProgramKeyWhenEmpty() {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_READ, &handle) != ERROR_SUCCESS) return;
  const win::RegistryKey program(handle);
  DWORD subkeys = 1;
  DWORD values = 1;
  RegQueryInfoKeyW(program.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                   nullptr, nullptr);
  if (subkeys == 0 && values == 0) RegDeleteKeyW(HKEY_CURRENT_USER, kProgramKey);
}

}  // namespace

SettingsStore::Read RegistrySettingsStore::read(SettingsKey key, std::wstring_view name, RegistryValue& value) {
  win::RegistryKey opened;
  const LSTATUS status = open(key, KEY_QUERY_VALUE, opened);
  if (status != ERROR_SUCCESS) return gone(status) ? Read::Absent : Read::Failed;
  const std::wstring valueName(name);
  // Never a null buffer: the query would then answer the size alone, as success.
  value.data.assign(256, 0);
  for (;;) {
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(value.data.size());
    const LSTATUS got =
        RegQueryValueExW(opened.get(), valueName.c_str(), nullptr, &type, value.data.data(), &size);
    if (got == ERROR_SUCCESS) {
      value.type = type;
      value.data.resize(size);
      return Read::Present;
    }
    if (gone(got)) return Read::Absent;
    if (got != ERROR_MORE_DATA) return Read::Failed;
    value.data.resize(size);
  }
}

bool RegistrySettingsStore::write(SettingsKey key, std::wstring_view name, const RegistryValue& value) {
  win::RegistryKey created;
  if (create(key, created) != ERROR_SUCCESS) return false;
  const std::wstring valueName(name);
  return RegSetValueExW(created.get(), valueName.c_str(), 0, value.type, value.data.data(),
                        static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS;
}

bool RegistrySettingsStore::remove(SettingsKey key, std::wstring_view name) {
  win::RegistryKey opened;
  const LSTATUS status = open(key, KEY_SET_VALUE, opened);
  if (status != ERROR_SUCCESS) return gone(status);
  const std::wstring valueName(name);
  const LSTATUS removed = RegDeleteValueW(opened.get(), valueName.c_str());
  return removed == ERROR_SUCCESS || gone(removed);
}

bool RegistrySettingsStore::clear(SettingsKey key) {
  if (key == SettingsKey::Internet) return false;
  const LSTATUS status = RegDeleteKeyW(HKEY_CURRENT_USER, path(key));
  dropProgramKeyWhenEmpty();
  return status == ERROR_SUCCESS || gone(status);
}

}  // namespace relay
