// The same-work baseline's care for the user's setting, the least that does
// what the program must: the settings locked among copies (a named mutex),
// a note of the switch under way, the user's four values kept in the
// registry before the switch and put back from there at the stop, and the
// setting looked at before the switch back. Under a key of its own.
#pragma once

#include <windows.h>

namespace baseline {

constexpr const wchar_t* kLockName = L"Local\\QuenvarBench.ProxySettings";
constexpr const wchar_t* kInternetKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const wchar_t* kKeptKey = L"Software\\QuenvarBench\\SavedProxySettings";
constexpr const wchar_t* kNoteKey = L"Software\\QuenvarBench\\SwitchUnderWay";
constexpr const wchar_t* kValues[] = {L"ProxyEnable", L"ProxyServer", L"ProxyOverride", L"AutoConfigURL"};

class SettingsLock {
 public:
  SettingsLock() : mutex_(CreateMutexW(nullptr, FALSE, kLockName)) { WaitForSingleObject(mutex_, INFINITE); }
  ~SettingsLock() {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;

 private:
  HANDLE mutex_;
};

void noteSwitch(DWORD step) { RegSetKeyValueW(HKEY_CURRENT_USER, kNoteKey, L"Step", REG_DWORD, &step, sizeof step); }

void clearNote() { RegDeleteKeyW(HKEY_CURRENT_USER, kNoteKey); }

// Each value with its type and bytes from one key to another; one that is
// not there goes from the other too.
void copyValues(const wchar_t* from, const wchar_t* to) {
  for (const wchar_t* name : kValues) {
    BYTE data[2048];
    DWORD size = sizeof data;
    DWORD type = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, from, name, RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size) == ERROR_SUCCESS) {
      RegSetKeyValueW(HKEY_CURRENT_USER, to, name, type, data, size);
    } else {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, to, name);
    }
  }
}

void keepUserValues() {
  noteSwitch(1);
  copyValues(kInternetKey, kKeptKey);
  const DWORD complete = 1;
  RegSetKeyValueW(HKEY_CURRENT_USER, kKeptKey, L"Complete", REG_DWORD, &complete, sizeof complete);
}

// Whether the setting is still the relay's is read before it is touched.
void lookAtSetting() {
  DWORD enable = 0;
  DWORD size = sizeof enable;
  RegGetValueW(HKEY_CURRENT_USER, kInternetKey, L"ProxyEnable", RRF_RT_REG_DWORD, nullptr, &enable, &size);
  wchar_t server[512];
  size = sizeof server;
  RegGetValueW(HKEY_CURRENT_USER, kInternetKey, L"ProxyServer", RRF_RT_REG_SZ, nullptr, server, &size);
}

void putUserValuesBack() {
  copyValues(kKeptKey, kInternetKey);
  RegDeleteKeyW(HKEY_CURRENT_USER, kKeptKey);
}

// Once nothing is kept or under way, the empty key goes too.
void dropOwnKey() { RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QuenvarBench"); }

}  // namespace baseline
