#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "relay/proxy_backup.h"
#include "relay/relay_setting.h"

namespace {

using relay::RegistryValue;
using relay::SettingsKey;
using Read = relay::SettingsStore::Read;

RegistryValue dword(std::uint8_t v) { return {4, {v, 0, 0, 0}}; }
RegistryValue text(const std::string& s) {
  RegistryValue v{1, {}};
  for (char c : s) v.data.insert(v.data.end(), {static_cast<std::uint8_t>(c), 0});
  v.data.insert(v.data.end(), {0, 0});
  return v;
}

using Values = std::map<std::wstring, RegistryValue>;

// Two keys of values; any value or key can be made to fail.
class FakeStore final : public relay::SettingsStore {
 public:
  Values internet;
  Values saved;
  std::set<std::wstring> failingReads;
  std::set<std::wstring> failingWrites;
  bool failRemoveSaved = false;

  Read read(SettingsKey key, std::wstring_view name, RegistryValue& value) override {
    if (failingReads.count(std::wstring(name))) return Read::Failed;
    const Values& values = of(key);
    auto it = values.find(std::wstring(name));
    if (it == values.end()) return Read::Absent;
    value = it->second;
    return Read::Present;
  }
  bool write(SettingsKey key, std::wstring_view name, const RegistryValue& value) override {
    if (failingWrites.count(std::wstring(name))) return false;
    of(key)[std::wstring(name)] = value;
    return true;
  }
  bool remove(SettingsKey key, std::wstring_view name) override {
    of(key).erase(std::wstring(name));
    return true;
  }
  bool removeSaved() override {
    if (failRemoveSaved) return false;
    saved.clear();
    return true;
  }

 private:
  Values& of(SettingsKey key) { return key == SettingsKey::Internet ? internet : saved; }
};

// What in.reg does to the browser's settings.
void relaySwitchesOn(FakeStore& store) {
  store.internet[L"ProxyEnable"] = dword(1);
  store.internet[L"ProxyServer"] = text("socks=127.0.0.1:9050");
  store.internet[L"ProxyOverride"] = text("<local>;127.*");
}

TEST(ProxyBackup, TheUsersOwnSettingsComeBackExactly) {
  struct Case {
    const char* what;
    Values user;
  };
  const Case cases[] = {
      {"company proxy",
       {{L"ProxyEnable", dword(1)},
        {L"ProxyServer", text("corp-proxy.example:8080")},
        {L"ProxyOverride", text("*.corp.example;<local>")}}},
      {"a proxy kept but switched off", {{L"ProxyEnable", dword(0)}, {L"ProxyServer", text("home:3128")}}},
      {"automatic configuration", {{L"AutoConfigURL", text("http://wpad.example/proxy.pac")}}},
      {"nothing set at all", {}},
      {"other values are not ours to touch", {{L"ProxyEnable", dword(0)}, {L"MigrateProxy", dword(1)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeStore store;
    store.internet = c.user;
    EXPECT_EQ(relay::saveUserSettings(store), relay::SaveResult::Saved);
    relaySwitchesOn(store);
    EXPECT_EQ(relay::restoreUserSettings(store), relay::RestoreResult::Restored);
    EXPECT_EQ(store.internet, c.user);
    EXPECT_TRUE(store.saved.empty()) << "the copy is dropped once restored";
  }
}

TEST(ProxyBackup, AStartAfterACrashKeepsTheFirstCopy) {
  FakeStore store;
  const Values user = {{L"ProxyEnable", dword(1)}, {L"ProxyServer", text("corp-proxy.example:8080")}};
  store.internet = user;
  ASSERT_EQ(relay::saveUserSettings(store), relay::SaveResult::Saved);
  relaySwitchesOn(store);
  // Killed here; started again: the values in place are the relay's.
  EXPECT_EQ(relay::saveUserSettings(store), relay::SaveResult::AlreadySaved);
  relaySwitchesOn(store);
  EXPECT_EQ(relay::restoreUserSettings(store), relay::RestoreResult::Restored);
  EXPECT_EQ(store.internet, user);
}

TEST(ProxyBackup, ACopyCutShortIsNotTheUsers) {
  FakeStore store;
  store.saved = {{L"ProxyServer", text("socks=127.0.0.1:9050")}};  // no mark: the save was cut short
  store.internet = {{L"ProxyEnable", dword(0)}};
  EXPECT_EQ(relay::restoreUserSettings(store), relay::RestoreResult::NothingSaved);
  EXPECT_EQ(relay::saveUserSettings(store), relay::SaveResult::Saved);
  relaySwitchesOn(store);
  relay::restoreUserSettings(store);
  EXPECT_EQ(store.internet, (Values{{L"ProxyEnable", dword(0)}}));
}

TEST(ProxyBackup, FailuresAreReportedAndTheCopySurvivesAFailedRestore) {
  {
    FakeStore store;
    store.internet = {{L"ProxyServer", text("corp:8080")}};
    store.failingReads = {L"ProxyServer"};
    EXPECT_EQ(relay::saveUserSettings(store), relay::SaveResult::Failed);
    store.failingReads.clear();
    store.failingWrites = {std::wstring(relay::kSavedMark)};
    EXPECT_EQ(relay::saveUserSettings(store), relay::SaveResult::Failed);
    EXPECT_EQ(relay::restoreUserSettings(store), relay::RestoreResult::NothingSaved);
  }
  {
    FakeStore store;
    store.internet = {{L"ProxyEnable", dword(0)}, {L"ProxyServer", text("corp:8080")}};
    ASSERT_EQ(relay::saveUserSettings(store), relay::SaveResult::Saved);
    relaySwitchesOn(store);
    store.failingWrites = {L"ProxyServer"};
    EXPECT_EQ(relay::restoreUserSettings(store), relay::RestoreResult::Failed);
    EXPECT_EQ(store.internet.at(L"ProxyEnable"), dword(0)) << "the other values are still put back";
    EXPECT_FALSE(store.saved.empty());
    store.failingWrites.clear();
    EXPECT_EQ(relay::restoreUserSettings(store), relay::RestoreResult::Restored);
    EXPECT_EQ(store.internet.at(L"ProxyServer"), text("corp:8080"));
  }
}

TEST(ProxyBackup, SwitchedOnMeansAProxyServerOrAProxyScriptInUse) {
  const struct {
    const char* what;
    Values settings;
    bool on;
  } cases[] = {
      {"proxy enabled", {{L"ProxyEnable", dword(1)}}, true},
      {"proxy script", {{L"AutoConfigURL", text("http://wpad/proxy.pac")}}, true},
      {"nothing", {}, false},
      {"server set, switched off", {{L"ProxyEnable", dword(0)}, {L"ProxyServer", text("socks=127.0.0.1:9050")}}, false},
      {"empty proxy script", {{L"AutoConfigURL", text("")}}, false},
      {"enable flag of the wrong type", {{L"ProxyEnable", text("1")}}, false},
  };
  for (const auto& c : cases) {
    FakeStore store;
    store.internet = c.settings;
    EXPECT_EQ(relay::proxySwitchedOn(store), c.on) << c.what;
  }
}

TEST(ProxyBackup, RestoreWithoutACopyChangesNothing) {
  FakeStore store;
  store.internet = {{L"ProxyEnable", dword(1)}};
  EXPECT_EQ(relay::restoreUserSettings(store), relay::RestoreResult::NothingSaved);
  EXPECT_EQ(store.internet, (Values{{L"ProxyEnable", dword(1)}}));
}

// Switched means pointed at the relay: another proxy that stays on is not it.
TEST(RelaySetting, OnlyAnEnabledProxyNamingTheRelaysAddressCounts) {
  const relay::RelayAddress relayAddress{L"127.0.0.1", 9050};
  const struct {
    const char* what;
    Values internet;
    bool pointsAtRelay;
  } cases[] = {
      {"in.reg in place", {{L"ProxyEnable", dword(1)}, {L"ProxyServer", text("socks=127.0.0.1:9050")}}, true},
      {"with a scheme, another case",
       {{L"ProxyEnable", dword(1)}, {L"ProxyServer", text("http=corp:80;SOCKS=socks5://127.0.0.1:9050")}}, true},
      {"company proxy on", {{L"ProxyEnable", dword(1)}, {L"ProxyServer", text("corp-proxy.example:8080")}}, false},
      {"relay named, proxy off", {{L"ProxyEnable", dword(0)}, {L"ProxyServer", text("socks=127.0.0.1:9050")}},
       false},
      {"another port", {{L"ProxyEnable", dword(1)}, {L"ProxyServer", text("socks=127.0.0.1:9150")}}, false},
      {"server missing", {{L"ProxyEnable", dword(1)}}, false},
      {"enable not a number", {{L"ProxyEnable", text("1")}, {L"ProxyServer", text("socks=127.0.0.1:9050")}}, false},
      {"nothing set", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeStore store;
    store.internet = c.internet;
    EXPECT_EQ(relay::pointsAtRelay(store, relayAddress), c.pointsAtRelay);
  }
}

TEST(RelaySetting, AnUnreadableSettingIsNotTheRelay) {
  FakeStore store;
  relaySwitchesOn(store);
  store.failingReads = {L"ProxyServer"};
  EXPECT_FALSE(relay::pointsAtRelay(store, {L"127.0.0.1", 9050}));
}

}  // namespace
