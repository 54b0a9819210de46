#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fake_connections.h"
#include "fake_settings_store.h"
#include "browser/per_connection.h"
#include "browser/proxy_backup.h"
#include "browser/setting_restore.h"
#include "browser/switch_journal.h"

namespace {

using fakes::dword;
using fakes::FakeConnections;
using fakes::FakeStore;
using fakes::text;
using fakes::Values;
using relay::ConnectionSetting;
using relay::Recovery;
using relay::RestoreResult;
using relay::SwitchUnderWay;

// A relay on another port than the shipped one: crashes must be recognised by
// in.reg's relay, not by 127.0.0.1:9050.
const relay::RelayAddress kRelay{L"127.0.0.1", 9150};

const Values kCompany = {{L"ProxyEnable", dword(1)},
                         {L"ProxyServer", text("corp-proxy.example:8080")},
                         {L"ProxyOverride", text("*.corp.example;<local>")}};
const ConnectionSetting kCompanyLan{relay::kProxyDirect | relay::kProxyServer, L"", L"corp-proxy.example:8080",
                                    L"*.corp.example;<local>"};
const ConnectionSetting kVpnScript{relay::kProxyDirect | relay::kProxyScript, L"http://wpad.corp/proxy.pac", L"", L""};
const Values kByHand = {{L"ProxyEnable", dword(1)}, {L"ProxyServer", text("new-proxy.example:3128")}};

// The system: the browser's settings, the program's keys and WinINet's copy.
struct World {
  FakeStore store;
  FakeConnections connections;

  World() {
    store.internet = kCompany;
    connections.connections = {{L"", kCompanyLan}, {L"VPN", kVpnScript}};
  }
  void inRegLands() {
    store.internet[L"ProxyEnable"] = dword(1);
    store.internet[L"ProxyServer"] = text("socks=socks5://127.0.0.1:9150");
    store.internet[L"ProxyOverride"] = text("127.*;10.*");
  }
  void outRegLands() { store.internet[L"ProxyEnable"] = dword(0); }
  bool usersSettingIsBack() const {
    return store.internet == kCompany && connections.connections.at(L"") == kCompanyLan &&
           connections.connections.at(L"VPN") == kVpnScript;
  }
};

// The start's and the stop's steps on the settings, as the program takes
// them, each one a place where a crash may cut the run short.
using Step = std::function<void(World&)>;

const std::vector<Step> kStartSteps = {
    [](World& w) { ASSERT_TRUE(relay::noteSwitch(w.store, SwitchUnderWay::Start, kRelay)); },
    [](World& w) {
      ASSERT_EQ(relay::saveUserSettings(w.store, kRelay), relay::SaveResult::Saved);
      ASSERT_TRUE(relay::saveConnections(w.store, w.connections));
    },
    [](World& w) { w.inRegLands(); },
    [](World& w) {
      relay::followPlainValues(w.store, w.connections, true);
      ASSERT_TRUE(relay::recordRelaySetting(w.store));
    },
    [](World& w) { ASSERT_TRUE(relay::clearSwitchNote(w.store)); },
};

const std::vector<Step> kStopSteps = {
    [](World& w) {
      ASSERT_TRUE(relay::relaySettingInPlace(w.store, kRelay));
      ASSERT_TRUE(relay::noteSwitch(w.store, SwitchUnderWay::Stop, kRelay));
    },
    [](World& w) { w.outRegLands(); },
    [](World& w) { ASSERT_TRUE(relay::recordRelaySetting(w.store)); },
    [](World& w) { w.store.internet[L"ProxyServer"] = kCompany.at(L"ProxyServer"); },
    [](World& w) { ASSERT_EQ(relay::restoreUserSetting(w.store, w.connections), RestoreResult::Restored); },
    [](World& w) { ASSERT_TRUE(relay::clearSwitchNote(w.store)); },
};

void run(World& w, const std::vector<Step>& steps, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) steps[i](w);
}

// A later run's start, whole, as the program does it with the settings locked.
void startAfter(World& w) {
  ASSERT_NE(relay::recoverUnfinishedSwitch(w.store, w.connections, kRelay), Recovery::Failed);
  ASSERT_TRUE(relay::noteSwitch(w.store, SwitchUnderWay::Start, kRelay));
  const relay::SaveResult saved = relay::saveUserSettings(w.store, kRelay);
  ASSERT_NE(saved, relay::SaveResult::Failed);
  if (saved == relay::SaveResult::Saved) {
    ASSERT_TRUE(relay::saveConnections(w.store, w.connections));
  }
  for (std::size_t step = 2; step < kStartSteps.size(); ++step) kStartSteps[step](w);
}

// A later run's stop, whole: out.reg and the copy only while the relay's
// setting is in place.
void stopAfter(World& w) {
  ASSERT_NE(relay::recoverUnfinishedSwitch(w.store, w.connections, kRelay), Recovery::Failed);
  if (!relay::relaySettingInPlace(w.store, kRelay)) {
    relay::forgetRelaySetting(w.store);
    relay::clearSwitchNote(w.store);
    return;
  }
  run(w, kStopSteps, kStopSteps.size());
}

TEST(SwitchJournal, ACrashAtAnyStepOfAStartOrAStopLosesNothing) {
  struct Next {
    const char* what;
    std::function<void(World&)> then;
  };
  const Next nexts[] = {
      {"the next run exits", [](World& w) { stopAfter(w); }},
      {"the next run starts, then exits",
       [](World& w) {
         startAfter(w);
         stopAfter(w);
       }},
  };
  for (const Next& next : nexts) {
    for (std::size_t cut = 1; cut <= kStartSteps.size(); ++cut) {
      SCOPED_TRACE(std::string(next.what) + ", start cut after step " + std::to_string(cut));
      World w;
      run(w, kStartSteps, cut);
      next.then(w);
      EXPECT_TRUE(w.usersSettingIsBack());
      EXPECT_TRUE(w.store.saved.empty() && w.store.record.empty() && w.store.journal.empty());
    }
    for (std::size_t cut = 1; cut <= kStopSteps.size(); ++cut) {
      SCOPED_TRACE(std::string(next.what) + ", stop cut after step " + std::to_string(cut));
      World w;
      run(w, kStartSteps, kStartSteps.size());
      run(w, kStopSteps, cut);
      next.then(w);
      EXPECT_TRUE(w.usersSettingIsBack());
      EXPECT_TRUE(w.store.saved.empty() && w.store.record.empty() && w.store.journal.empty());
    }
  }
}

TEST(SwitchJournal, WhatTheNextRunFindsDecidesHowACutShortStartEnds) {
  struct Case {
    const char* what;
    std::size_t startStepsDone;
    std::function<void(World&)> meanwhile;
    Recovery recovery;
    bool copyKept;
  };
  const Case cases[] = {
      {"nothing kept yet", 1, [](World&) {}, Recovery::Finished, false},
      {"kept, in.reg never landed", 2, [](World&) {}, Recovery::Finished, false},
      {"kept, in.reg landed", 3, [](World&) {}, Recovery::Finished, true},
      {"kept, in.reg landed, the user set another proxy since", 3,
       [](World& w) { w.store.internet = kByHand; }, Recovery::Finished, false},
      {"switched and recorded", 4, [](World&) {}, Recovery::Finished, true},
      {"done", 5, [](World&) {}, Recovery::Nothing, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    run(w, kStartSteps, c.startStepsDone);
    c.meanwhile(w);
    const Values found = w.store.internet;
    EXPECT_EQ(relay::recoverUnfinishedSwitch(w.store, w.connections, kRelay), c.recovery);
    EXPECT_EQ(w.store.internet, found) << "a start's recovery changes no setting";
    EXPECT_EQ(relay::copyKept(w.store), c.copyKept);
    EXPECT_TRUE(w.store.journal.empty());
    // A kept copy stands for the user's setting only while the relay's is in place.
    EXPECT_EQ(relay::relaySettingInPlace(w.store, kRelay), c.copyKept);
  }
}

TEST(SwitchJournal, ACutShortStopFinishesOnlyWhileTheSettingIsNotOneTheUserMadeSince) {
  const Values kProxyOff = {{L"ProxyEnable", dword(0)}};
  struct Case {
    const char* what;
    std::size_t stopStepsDone;
    std::function<void(World&)> meanwhile;
    bool usersCopyBack;
  };
  const Case cases[] = {
      {"noted only", 1, [](World&) {}, true},
      {"out.reg landed, not yet recorded", 2, [](World&) {}, true},
      {"out.reg recorded", 3, [](World&) {}, true},
      {"half of the copy back", 4, [](World&) {}, true},
      {"out.reg landed, the user set another proxy since", 2, [&](World& w) { w.store.internet = kByHand; }, false},
      {"out.reg recorded, the user set another proxy since", 3, [&](World& w) { w.store.internet = kByHand; },
       false},
      {"out.reg recorded, the user cleared the proxy since", 3, [&](World& w) { w.store.internet = kProxyOff; },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    run(w, kStartSteps, kStartSteps.size());
    run(w, kStopSteps, c.stopStepsDone);
    c.meanwhile(w);
    const Values found = w.store.internet;
    EXPECT_EQ(relay::recoverUnfinishedSwitch(w.store, w.connections, kRelay), Recovery::Finished);
    if (c.usersCopyBack) {
      EXPECT_TRUE(w.usersSettingIsBack());
    } else {
      EXPECT_EQ(w.store.internet, found) << "the user's own setting since is left as it is";
    }
    EXPECT_TRUE(w.store.saved.empty() && w.store.record.empty() && w.store.journal.empty());
  }
}

TEST(SwitchJournal, AStopThatCannotPutEverythingBackKeepsItsNoteAndTheCopyUntilItCan) {
  World w;
  run(w, kStartSteps, kStartSteps.size());
  run(w, kStopSteps, 3);
  w.connections.failingSets = {L"VPN"};
  EXPECT_EQ(relay::recoverUnfinishedSwitch(w.store, w.connections, kRelay), Recovery::Failed);
  EXPECT_EQ(w.store.internet, kCompany) << "the plain values come back all the same";
  EXPECT_TRUE(relay::copyKept(w.store));
  ASSERT_TRUE(relay::readSwitchNote(w.store));
  EXPECT_EQ(relay::readSwitchNote(w.store)->step, SwitchUnderWay::Stop);
  w.connections.failingSets.clear();
  EXPECT_EQ(relay::recoverUnfinishedSwitch(w.store, w.connections, kRelay), Recovery::Finished);
  EXPECT_TRUE(w.usersSettingIsBack());
  EXPECT_FALSE(relay::copyKept(w.store));
}

TEST(SwitchJournal, ANoteReadsBackAndOneThatCannotBeReadIsAFailure) {
  FakeStore store;
  ASSERT_TRUE(relay::noteSwitch(store, SwitchUnderWay::Start, kRelay));
  const auto note = relay::readSwitchNote(store);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->step, SwitchUnderWay::Start);
  EXPECT_EQ(note->relay, kRelay);
  for (const auto& step : {dword(7), text("1")}) {
    store.journal[L"Step"] = step;
    ASSERT_TRUE(relay::readSwitchNote(store));
    EXPECT_TRUE(relay::readSwitchNote(store)->unreadable);
  }
  store.failingReads = {L"Step"};
  EXPECT_FALSE(relay::readSwitchNote(store));
  EXPECT_EQ(relay::recoverUnfinishedSwitch(store, *std::make_unique<FakeConnections>(), kRelay), Recovery::Failed);
  store.failingReads.clear();
  ASSERT_TRUE(relay::clearSwitchNote(store));
  ASSERT_TRUE(relay::readSwitchNote(store));
  EXPECT_EQ(relay::readSwitchNote(store)->step, SwitchUnderWay::None);
}

TEST(SwitchJournal, ANoteThatMakesNoSenseIsSetAsideNeverALastingRefusal) {
  struct Case {
    const char* what;
    relay::RegistryValue step;
    std::function<void(World&)> meanwhile;
    bool usersBack;
  };
  const Case cases[] = {
      {"an unknown step over the relay's setting", dword(7), [](World&) {}, true},
      {"a step of the wrong type over the relay's setting", text("2"), [](World&) {}, true},
      {"an unknown step over a setting the user made since", dword(7), [](World& w) { w.store.internet = kByHand; },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    run(w, kStartSteps, kStartSteps.size());
    c.meanwhile(w);
    const Values before = w.store.internet;
    w.store.journal[L"Step"] = c.step;
    EXPECT_EQ(relay::recoverUnfinishedSwitch(w.store, w.connections, kRelay), Recovery::Finished);
    EXPECT_TRUE(w.store.journal.empty());
    if (c.usersBack) {
      EXPECT_TRUE(w.usersSettingIsBack());
    } else {
      EXPECT_EQ(w.store.internet, before) << "never over the user's own";
    }
    // The next start goes through.
    EXPECT_EQ(relay::recoverUnfinishedSwitch(w.store, w.connections, kRelay), Recovery::Nothing);
  }
}

TEST(SettingRestore, AnUnreadableConnectionsCopyDoesNotKeepThePlainValuesFromComingBack) {
  struct Case {
    const char* what;
    relay::RegistryValue connections;
  };
  std::vector<std::uint8_t> whole = relay::encodeConnections({{L"", kCompanyLan}, {L"VPN", kVpnScript}});
  const Case cases[] = {
      {"truncated", {3, {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)}}},
      {"of the wrong type", {1, whole}},
      {"garbage", {3, {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    run(w, kStartSteps, kStartSteps.size());
    w.store.saved[std::wstring(relay::kSavedConnections)] = c.connections;
    w.outRegLands();
    EXPECT_EQ(relay::restoreUserSetting(w.store, w.connections), RestoreResult::ConnectionsUnreadable);
    EXPECT_EQ(w.store.internet, kCompany);
    for (const auto& [name, setting] : w.connections.connections) {
      EXPECT_EQ(setting.server, L"corp-proxy.example:8080") << "follows the plain values";
    }
    EXPECT_FALSE(relay::copyKept(w.store)) << "nothing more can ever come back from it";
  }
}

}  // namespace
