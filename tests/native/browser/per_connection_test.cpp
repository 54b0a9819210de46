#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fake_connections.h"
#include "fake_settings_store.h"
#include "browser/per_connection.h"

namespace {

using fakes::dword;
using fakes::FakeStore;
using fakes::text;
using relay::ConnectionSetting;
using relay::kProxyAutoDetect;
using relay::kProxyDirect;
using relay::kProxyScript;
using relay::kProxyServer;
using fakes::FakeConnections;
using relay::RestoreResult;

const ConnectionSetting kAutoDetect{kProxyDirect | kProxyAutoDetect, L"", L"", L""};
const ConnectionSetting kScript{kProxyDirect | kProxyScript | kProxyAutoDetect, L"http://wpad.corp.example/proxy.pac",
                                L"", L""};
const ConnectionSetting kCompany{kProxyDirect | kProxyServer, L"", L"corp-proxy.example:8080", L"*.corp.example;<local>"};
const ConnectionSetting kPlain{kProxyDirect, L"", L"", L""};

// in.reg's plain values, then every connection made to follow them.
void relayOn(FakeStore& settings, FakeConnections& connections) {
  settings.internet[L"ProxyEnable"] = dword(1);
  settings.internet[L"ProxyServer"] = text("socks=socks5://127.0.0.1:9050");
  settings.internet[L"ProxyOverride"] = text("127.*;10.*");
  ASSERT_TRUE(relay::followPlainValues(settings, connections, true));
}

TEST(PerConnection, WhileOnEveryConnectionGoesDirectOrThroughTheRelayOnly) {
  FakeStore settings;
  settings.internet[L"AutoConfigURL"] = text("http://wpad.corp.example/proxy.pac");  // in.reg leaves it
  FakeConnections connections;
  connections.connections = {{L"", kAutoDetect}, {L"Office VPN", kScript}, {L"Dial-up", kCompany}};
  relayOn(settings, connections);
  for (const auto& [name, setting] : connections.connections) {
    SCOPED_TRACE(testing::PrintToString(name));
    EXPECT_EQ(setting.flags, kProxyDirect | kProxyServer);
    EXPECT_EQ(setting.server, L"socks=socks5://127.0.0.1:9050");
    EXPECT_EQ(setting.bypass, L"127.*;10.*");
  }
  bool on = false;
  ASSERT_TRUE(relay::connectionSwitchedOn(connections, on));
  EXPECT_TRUE(on);
}

TEST(PerConnection, TheKeptCopyPutsEveryConnectionBackExactly) {
  const struct {
    const char* what;
    std::map<std::wstring, ConnectionSetting> before;
  } cases[] = {
      {"automatic detection", {{L"", kAutoDetect}}},
      {"proxy script", {{L"", kScript}}},
      {"plain, nothing set", {{L"", kPlain}}},
      {"several connections", {{L"", kAutoDetect}, {L"Office VPN", kScript}, {L"Dial-up", kCompany}}},
      {"text past ASCII", {{L"", {kProxyDirect | kProxyServer, L"", L"代理.example:8080", L"*.例子"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeStore settings;
    FakeConnections connections;
    connections.connections = c.before;
    ASSERT_TRUE(relay::saveConnections(settings, connections));
    relayOn(settings, connections);
    ASSERT_NE(connections.connections, c.before);
    EXPECT_EQ(relay::restoreConnections(settings, connections), RestoreResult::Restored);
    EXPECT_EQ(connections.connections, c.before);
  }
}

TEST(PerConnection, AnOlderCopyOfThePlainValuesAloneStillSwitchesEveryConnectionBack) {
  FakeStore settings;
  settings.saved = {{L"ProxyEnable", dword(1)}, {L"ProxyServer", text("corp-proxy.example:8080")}};
  FakeConnections connections;
  connections.connections = {{L"", kPlain}, {L"Office VPN", kPlain}};
  relayOn(settings, connections);
  const int setsBefore = connections.sets;
  EXPECT_EQ(relay::restoreConnections(settings, connections), RestoreResult::NothingSaved);
  EXPECT_EQ(connections.sets, setsBefore) << "nothing of its own to put back";
  // The plain values restored, then followed.
  settings.internet = settings.saved;
  ASSERT_TRUE(relay::followPlainValues(settings, connections, false));
  for (const auto& [name, setting] : connections.connections) {
    EXPECT_EQ(setting, (ConnectionSetting{kProxyDirect | kProxyServer, L"", L"corp-proxy.example:8080", L""}));
  }
  // And switched off by out.reg alone, with a script named: the script, no proxy.
  settings.internet = {{L"ProxyEnable", dword(0)}, {L"AutoConfigURL", text("http://wpad/p.pac")}};
  ASSERT_TRUE(relay::followPlainValues(settings, connections, false));
  EXPECT_EQ(connections.connections.at(L"").flags, kProxyDirect | kProxyScript);
}

TEST(PerConnection, AConnectionThatCannotBeSetIsAFailureAndTheOthersAreStillSet) {
  FakeStore settings;
  FakeConnections connections;
  connections.connections = {{L"", kAutoDetect}, {L"Office VPN", kScript}};
  ASSERT_TRUE(relay::saveConnections(settings, connections));
  relayOn(settings, connections);
  connections.failingSets = {L"Office VPN"};
  EXPECT_EQ(relay::restoreConnections(settings, connections), RestoreResult::Failed);
  EXPECT_EQ(connections.connections.at(L""), kAutoDetect);
}

TEST(PerConnection, ADamagedCopyIsAFailureNotAGuess) {
  const std::vector<relay::NamedConnection> two = {{L"", kScript}, {L"VPN", kCompany}};
  const std::vector<std::uint8_t> whole = relay::encodeConnections(two);
  std::vector<relay::NamedConnection> read;
  ASSERT_TRUE(relay::decodeConnections(whole, read));
  EXPECT_EQ(read, two);
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, whole.size() / 2, whole.size() - 1}) {
    EXPECT_FALSE(relay::decodeConnections({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)}, read))
        << cut;
  }
  std::vector<std::uint8_t> longer = whole;
  longer.push_back(0);
  EXPECT_FALSE(relay::decodeConnections(longer, read));
  std::vector<std::uint8_t> huge = whole;
  huge[4] = 0xFF;  // the first name's length, far past the end
  huge[7] = 0x7F;
  EXPECT_FALSE(relay::decodeConnections(huge, read));
}

TEST(PerConnection, SwitchedOnIsTheLanConnectionsView) {
  const struct {
    const char* what;
    ConnectionSetting lan;
    bool on;
  } cases[] = {
      {"proxy", kCompany, true},
      {"script", kScript, true},
      {"automatic detection alone", kAutoDetect, false},
      {"proxy flag without a server", {kProxyDirect | kProxyServer, L"", L"", L""}, false},
      {"server without the flag", {kProxyDirect, L"", L"corp:8080", L""}, false},
  };
  for (const auto& c : cases) {
    FakeConnections connections;
    connections.connections = {{L"", c.lan}};
    bool on = !c.on;
    ASSERT_TRUE(relay::connectionSwitchedOn(connections, on));
    EXPECT_EQ(on, c.on) << c.what;
  }
}

TEST(PerConnection, PointingAtTheRelayIsTheLanConnectionsViewWithNothingTriedFirst) {
  const relay::RelayAddress relay{L"127.0.0.1", 9050};
  const struct {
    const char* what;
    ConnectionSetting lan;
    bool points;
  } cases[] = {
      {"the relay", {kProxyDirect | kProxyServer, L"", L"socks=socks5://127.0.0.1:9050", L""}, true},
      {"a company proxy", kCompany, false},
      {"the relay's port elsewhere", {kProxyDirect | kProxyServer, L"", L"socks=127.0.0.2:9050", L""}, false},
      {"automatic detection tried first",
       {kProxyDirect | kProxyServer | kProxyAutoDetect, L"", L"socks=127.0.0.1:9050", L""}, false},
      {"a proxy script tried first",
       {kProxyDirect | kProxyServer | kProxyScript, L"http://wpad/p.pac", L"socks=127.0.0.1:9050", L""}, false},
      {"the relay named but the proxy off", {kProxyDirect, L"", L"socks=127.0.0.1:9050", L""}, false},
  };
  for (const auto& c : cases) {
    FakeConnections connections;
    connections.connections = {{L"", c.lan}};
    bool points = !c.points;
    ASSERT_TRUE(relay::connectionPointsAt(connections, relay, points));
    EXPECT_EQ(points, c.points) << c.what;
  }
}

}  // namespace
