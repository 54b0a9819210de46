#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_settings_store.h"
#include "browser/proxy_backup.h"
#include "browser/relay_setting.h"

namespace {

using relay::RegistryValue;
using relay::SettingsKey;
using fakes::dword;
using fakes::FakeStore;
using fakes::text;
using fakes::Values;

const relay::RelayAddress kRelay{L"127.0.0.1", 9050};

// What in.reg does to the browser's settings.
void relaySwitchesOn(FakeStore& store) {
  store.internet[L"ProxyEnable"] = dword(1);
  store.internet[L"ProxyServer"] = text("socks=socks5://127.0.0.1:9050");
  store.internet[L"ProxyOverride"] = text("127.*;10.*");
}

// What out.reg does.
void relaySwitchesOff(FakeStore& store) { store.internet[L"ProxyEnable"] = dword(0); }

// The program's start and stop as the controller runs them on the store.
void start(FakeStore& store) {
  ASSERT_NE(relay::saveUserSettings(store, kRelay), relay::SaveResult::Failed);
  relaySwitchesOn(store);
  ASSERT_TRUE(relay::recordRelaySetting(store));
}

void stop(FakeStore& store) {
  if (!relay::relaySettingInPlace(store, kRelay)) {
    relay::forgetRelaySetting(store);
    return;
  }
  relaySwitchesOff(store);
  ASSERT_NE(relay::restoreUserSettings(store), relay::RestoreResult::Failed);
}

const Values kCompany = {{L"ProxyEnable", dword(1)},
                         {L"ProxyServer", text("corp-proxy.example:8080")},
                         {L"ProxyOverride", text("*.corp.example;<local>")}};
const Values kByHand = {{L"ProxyEnable", dword(1)}, {L"ProxyServer", text("new-proxy.example:3128")}};
const Values kOldRelay = {{L"ProxyEnable", dword(1)}, {L"ProxyServer", text("socks=127.0.0.1:9050")}};

TEST(ProxyBackup, TheUsersSettingSurvivesEveryPath) {
  // Two copies of the program share the store; each step is done by one.
  enum class Step { StartA, StartB, StopA, StopB, SetByHand, Kill };
  using enum Step;
  struct Case {
    const char* what;
    Values before;
    std::vector<Step> steps;
    Values after;
  };
  FakeStore outReg;
  outReg.internet = kOldRelay;
  relaySwitchesOn(outReg);
  relaySwitchesOff(outReg);
  const Case cases[] = {
      {"start, stop", kCompany, {StartA, StopA}, kCompany},
      {"start, stop, exit", kCompany, {StartA, StopA, StopA}, kCompany},
      {"exit without a start", kCompany, {StopA}, kCompany},
      {"two copies, the first exits first", kCompany, {StartA, StartB, StopA, StopB}, kCompany},
      {"two copies, the second exits first", kCompany, {StartA, StartB, StopB, StopA}, kCompany},
      {"killed, set by hand, started and exited", kCompany, {StartA, Kill, SetByHand, StartB, StopB}, kByHand},
      {"killed, set by hand, exit without a start", kCompany, {StartA, Kill, SetByHand, StopB}, kByHand},
      {"killed, started again", kCompany, {StartA, Kill, StartB, StopB}, kCompany},
      {"a relay setting left over before the start", kOldRelay, {StartA, StopA}, outReg.internet},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeStore store;
    store.internet = c.before;
    for (Step step : c.steps) {
      switch (step) {
        case StartA:
        case StartB:
          start(store);
          break;
        case StopA:
        case StopB:
          stop(store);
          break;
        case SetByHand:
          store.internet = kByHand;
          break;
        case Kill:
          break;
      }
    }
    EXPECT_EQ(store.internet, c.after);
    EXPECT_TRUE(store.saved.empty());
    EXPECT_TRUE(store.record.empty());
  }
}

TEST(ProxyBackup, ACopyOfTheOlderVersionIsRestored) {
  // Kept without a record while the relay's older value was in place.
  FakeStore store;
  store.saved = kCompany;
  store.saved[std::wstring(relay::kSavedMark)] = dword(1);
  store.internet = kOldRelay;
  EXPECT_TRUE(relay::relaySettingInPlace(store, kRelay));
  EXPECT_EQ(relay::saveUserSettings(store, kRelay), relay::SaveResult::AlreadySaved);
  relaySwitchesOn(store);
  ASSERT_TRUE(relay::recordRelaySetting(store));
  stop(store);
  EXPECT_EQ(store.internet, kCompany);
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
    EXPECT_EQ(relay::saveUserSettings(store, kRelay), relay::SaveResult::Saved);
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
  ASSERT_EQ(relay::saveUserSettings(store, kRelay), relay::SaveResult::Saved);
  relaySwitchesOn(store);
  ASSERT_TRUE(relay::recordRelaySetting(store));
  // Killed here; started again: the values in place are the relay's.
  EXPECT_EQ(relay::saveUserSettings(store, kRelay), relay::SaveResult::AlreadySaved);
  relaySwitchesOn(store);
  EXPECT_EQ(relay::restoreUserSettings(store), relay::RestoreResult::Restored);
  EXPECT_EQ(store.internet, user);
}

TEST(ProxyBackup, ACopyCutShortIsNotTheUsers) {
  FakeStore store;
  store.saved = {{L"ProxyServer", text("socks=127.0.0.1:9050")}};  // no mark: the save was cut short
  store.internet = {{L"ProxyEnable", dword(0)}};
  EXPECT_EQ(relay::restoreUserSettings(store), relay::RestoreResult::NothingSaved);
  EXPECT_EQ(relay::saveUserSettings(store, kRelay), relay::SaveResult::Saved);
  relaySwitchesOn(store);
  relay::restoreUserSettings(store);
  EXPECT_EQ(store.internet, (Values{{L"ProxyEnable", dword(0)}}));
}

TEST(ProxyBackup, FailuresAreReportedAndTheCopySurvivesAFailedRestore) {
  {
    FakeStore store;
    store.internet = {{L"ProxyServer", text("corp:8080")}};
    store.failingReads = {L"ProxyServer"};
    EXPECT_EQ(relay::saveUserSettings(store, kRelay), relay::SaveResult::Failed);
    store.failingReads.clear();
    store.failingWrites = {std::wstring(relay::kSavedMark)};
    EXPECT_EQ(relay::saveUserSettings(store, kRelay), relay::SaveResult::Failed);
    EXPECT_EQ(relay::restoreUserSettings(store), relay::RestoreResult::NothingSaved);
  }
  {
    FakeStore store;
    store.internet = {{L"ProxyEnable", dword(0)}, {L"ProxyServer", text("corp:8080")}};
    ASSERT_EQ(relay::saveUserSettings(store, kRelay), relay::SaveResult::Saved);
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
