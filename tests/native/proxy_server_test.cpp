#include <gtest/gtest.h>

#include "relay/proxy_server.h"

namespace {

TEST(ProxyServer, TellsWhetherAValueSendsAnythingToTheRelay) {
  const struct {
    const wchar_t* value;
    bool names;
  } cases[] = {
      {L"socks=socks5://127.0.0.1:9050", true},
      {L"socks=127.0.0.1:9050", true},
      {L"SOCKS=SOCKS5://127.0.0.1:9050/", true},
      {L"127.0.0.1:9050", true},
      {L"http=corp:8080;socks=127.0.0.1:9050", true},
      {L" http=corp:8080 ; socks=127.0.0.1:9050 ", true},
      {L"socks=127.0.0.1:90500", false},
      {L"socks=127.0.0.10:9050", false},
      {L"corp-proxy.example:8080", false},
      {L"socks=127.0.0.1:9051", false},
      {L"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(relay::namesAddress(c.value, relay::kRelayAddress), c.names) << testing::PrintToString(std::wstring(c.value));
  }
}

}  // namespace
