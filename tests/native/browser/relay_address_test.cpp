#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "browser/proxy_server.h"
#include "helpers/relay_address.h"

namespace {

using relay::Loopback;
using relay::RelayAddress;

TEST(RelayAddress, TakenFromTheProxyServerValue) {
  const struct {
    const wchar_t* value;
    std::optional<RelayAddress> relay;
  } cases[] = {
      {L"socks=127.0.0.1:9050", RelayAddress{L"127.0.0.1", 9050}},
      {L"socks=socks5://127.0.0.1:9050", RelayAddress{L"127.0.0.1", 9050}},
      {L"SOCKS=SOCKS5://127.0.0.1:9050", RelayAddress{L"127.0.0.1", 9050}},
      {L"http=corp:8080;https=corp:8443;socks=127.0.0.1:9150", RelayAddress{L"127.0.0.1", 9150}},
      {L" http=corp:8080 ; SOCKS = localhost:9050 ", RelayAddress{L"localhost", 9050}},
      {L"127.0.0.1:9050", RelayAddress{L"127.0.0.1", 9050}},
      {L"socks5://127.0.0.1:9050", RelayAddress{L"127.0.0.1", 9050}},
      {L"socks=[::1]:9050", RelayAddress{L"::1", 9050}},
      {L"relay.example:9050", RelayAddress{L"relay.example", 9050}},
      // A per-protocol list without socks=: the browser is not sent to a SOCKS relay.
      {L"http=127.0.0.1:9050;https=127.0.0.1:9050", std::nullopt},
      {L"socks=127.0.0.1", std::nullopt},
      {L"socks=[::1]", std::nullopt},
      {L"socks=::1:9050", std::nullopt},
      {L"socks=:9050", std::nullopt},
      {L"socks=127.0.0.1:0", std::nullopt},
      {L"socks=127.0.0.1:65536", std::nullopt},
      {L"socks=127.0.0.1:90x0", std::nullopt},
      {L"socks=127.0.0.1:9050 extra", std::nullopt},
      {L"a:1;b:2", std::nullopt},
      {L"", std::nullopt},
      {L";;=;", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.value)));
    const auto got = relay::relayAddressFromProxyServer(c.value);
    ASSERT_EQ(got.has_value(), c.relay.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.relay);
    }
  }
}

TEST(RelayAddress, OnlyThisMachinesAddressesAreLoopback) {
  const struct {
    const wchar_t* host;
    Loopback kind;
  } cases[] = {
      {L"127.0.0.1", Loopback::V4},      {L"127.12.0.9", Loopback::V4},   {L"LocalHost", Loopback::V4},
      {L"::1", Loopback::V6},            {L"0:0:0:0:0:0:0:1", Loopback::V6}, {L"0::0001", Loopback::V6},
      {L"128.0.0.1", Loopback::No},      {L"10.0.0.1", Loopback::No},     {L"127.0.0", Loopback::No},
      {L"127.0.0.256", Loopback::No},    {L"127.0.0.1.5", Loopback::No},  {L"::2", Loopback::No},
      {L"1::1", Loopback::No},           {L"0:0:0:0:0:0:1", Loopback::No}, {L"::1::1", Loopback::No},
      {L"relay.example", Loopback::No},  {L"", Loopback::No},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.host)));
    EXPECT_EQ(relay::loopbackKind(c.host), c.kind);
  }
  std::uint8_t bytes[4] = {};
  ASSERT_TRUE(relay::loopbackV4Bytes(L"localhost", bytes));
  EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}), (std::vector<int>{127, 0, 0, 1}));
  ASSERT_TRUE(relay::loopbackV4Bytes(L"127.1.2.3", bytes));
  EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}), (std::vector<int>{127, 1, 2, 3}));
  EXPECT_FALSE(relay::loopbackV4Bytes(L"10.1.2.3", bytes));
}

TEST(RelayAddress, AListenerIsTheRelayWhereTheBrowserReachesItsHost) {
  const struct {
    const wchar_t* listener;  // as Tor names it
    const wchar_t* relay;     // as in.reg names it
    bool reached;
  } cases[] = {
      {L"127.0.0.1", L"localhost", true},     {L"::1", L"LOCALHOST", true},
      {L"127.0.0.2", L"localhost", false},    {L"10.0.0.1", L"localhost", false},
      {L"127.0.0.1", L"127.0.0.1", true},     {L"127.0.0.1", L"127.000.0.01", true},
      {L"127.0.0.1", L"127.0.0.2", false},    {L"::1", L"0:0:0:0:0:0:0:1", true},
      {L"::1", L"127.0.0.1", false},          {L"127.0.0.1", L"::1", false},
      {L"relay.example", L"Relay.Example", true}, {L"127.0.0.1", L"relay.example", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.listener) + L" for " + c.relay));
    EXPECT_EQ(relay::listenerReachedAs(c.listener, c.relay), c.reached);
  }
}

std::vector<std::uint8_t> utf16(const std::wstring& text) {
  std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
  for (wchar_t c : text) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>(c >> 8)});
  return bytes;
}

std::vector<std::uint8_t> ascii(const std::string& text) { return {text.begin(), text.end()}; }

TEST(RelayAddress, TheProxyServerAScriptWritesIsRead) {
  const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\x]\r\n";
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::optional<std::wstring> server;
  } cases[] = {
      {"8-bit", ascii(header + "\"ProxyEnable\"=dword:00000001\r\n\"ProxyServer\"=\"socks=127.0.0.1:9050\"\r\n"),
       L"socks=127.0.0.1:9050"},
      {"UTF-16", utf16(L"Windows Registry Editor Version 5.00\r\n\"ProxyServer\"=\"socks=127.0.0.1:9150\"\r\n"),
       L"socks=127.0.0.1:9150"},
      {"spaces, case, last one wins",
       ascii(header + "\"proxyserver\" = \"a:1\"\n  \"ProxyServer\"=\"socks=127.0.0.1:9050\"\n"),
       L"socks=127.0.0.1:9050"},
      {"escapes", ascii(header + "\"ProxyServer\"=\"a\\\\b\\\"c\"\r\n"), L"a\\b\"c"},
      {"other names alone", ascii(header + "\"ProxyServerX\"=\"a:1\"\r\n\"ProxyOverride\"=\"<local>\"\r\n"),
       std::nullopt},
      {"deleted, not a string", ascii(header + "\"ProxyServer\"=-\r\n\"ProxyServer\"=dword:1\r\n"), std::nullopt},
      {"unterminated", ascii(header + "\"ProxyServer\"=\"socks=127.0.0.1:9050\r\n"), std::nullopt},
      {"empty file", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    wchar_t server[relay::kServerMax + 1] = {};
    const bool found = relay::proxyServerInScript(c.bytes.data(), c.bytes.size(), server);
    EXPECT_EQ(found ? std::optional<std::wstring>(server) : std::nullopt, c.server);
  }
}

}  // namespace
