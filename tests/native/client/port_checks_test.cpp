#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "client/port_owner.h"
#include "client/client_presence.h"
#include "client/socks_greeting.h"

namespace {

using relay::GreetingAnswer;

TEST(SocksGreeting, OnlyVersionFiveWithNoAuthenticationIsARelay) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> answer;
    GreetingAnswer expected;
  } cases[] = {
      {"nothing yet", {}, GreetingAnswer::Incomplete},
      {"half an answer", {5}, GreetingAnswer::Incomplete},
      {"accepted", {5, 0}, GreetingAnswer::Accepted},
      {"no acceptable method", {5, 0xFF}, GreetingAnswer::Refused},
      {"wants a password", {5, 2}, GreetingAnswer::Refused},
      {"SOCKS4 reply", {0, 0x5A}, GreetingAnswer::Refused},
      {"an HTTP server", {'H', 'T'}, GreetingAnswer::Refused},
      {"wrong version, first byte only", {4}, GreetingAnswer::Refused},
      {"more than asked for", {5, 0, 0}, GreetingAnswer::Refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(relay::checkGreetingAnswer(c.answer.data(), c.answer.size()), c.expected);
  }
  EXPECT_EQ(std::vector<int>(std::begin(relay::kSocksGreeting), std::end(relay::kSocksGreeting)),
            (std::vector<int>{5, 1, 0}));
}

TEST(PortOwner, TheListenerThatTakesAConnectionToTheRelayNamesItsOwner) {
  using relay::Listener;
  const auto v4 = [](std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port,
                     std::uint32_t owner) {
    Listener l;
    l.address[0] = a;
    l.address[1] = b;
    l.address[2] = c;
    l.address[3] = d;
    l.port = port;
    l.ownerId = owner;
    return l;
  };
  const auto v6 = [](std::uint8_t last, std::uint16_t port, std::uint32_t owner) {
    Listener l;
    l.v6 = true;
    l.address[15] = last;
    l.port = port;
    l.ownerId = owner;
    return l;
  };
  const relay::RelayAddress loopback{L"127.0.0.1", 9050};
  const relay::RelayAddress otherLoopback{L"127.0.0.2", 9050};
  const relay::RelayAddress named{L"localhost", 9050};
  const relay::RelayAddress ipv6{L"::1", 9050};
  const relay::RelayAddress remote{L"192.0.2.1", 9050};
  const struct {
    const char* what;
    std::vector<Listener> listeners;
    relay::RelayAddress relay;
    std::optional<std::uint32_t> owner;
  } cases[] = {
      {"nobody listens", {}, loopback, std::nullopt},
      {"on the relay's address", {v4(127, 0, 0, 1, 9050, 40)}, loopback, 40},
      {"on every address", {v4(0, 0, 0, 0, 9050, 41)}, loopback, 41},
      {"the relay's own address wins over every address",
       {v4(0, 0, 0, 0, 9050, 41), v4(127, 0, 0, 1, 9050, 40)}, loopback, 40},
      {"another port or another loopback address",
       {v4(127, 0, 0, 1, 9051, 40), v4(127, 0, 0, 2, 9050, 42)}, loopback, std::nullopt},
      {"the second loopback address", {v4(127, 0, 0, 1, 9050, 40), v4(127, 0, 0, 2, 9050, 42)}, otherLoopback, 42},
      {"localhost is 127.0.0.1", {v4(127, 0, 0, 1, 9050, 40)}, named, 40},
      {"the system names no owner", {v4(127, 0, 0, 1, 9050, 0)}, loopback, 0},
      {"IPv6 loopback", {v4(127, 0, 0, 1, 9050, 40), v6(1, 9050, 43)}, ipv6, 43},
      {"IPv6 every address", {v6(0, 9050, 44)}, ipv6, 44},
      {"an IPv4 listener does not take IPv6", {v4(0, 0, 0, 0, 9050, 41)}, ipv6, std::nullopt},
      {"a relay elsewhere has no listener here", {v4(0, 0, 0, 0, 9050, 41)}, remote, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(relay::listenerOwner(c.listeners.data(), c.listeners.size(), c.relay), c.owner);
  }
}

class Processes final : public relay::ProcessList {
 public:
  std::vector<std::pair<std::uint32_t, std::wstring>> running;
  bool listed = true;
  int open = 0;

  bool takeSnapshot() override {
    open += listed ? 1 : 0;
    return listed;
  }
  bool first(Entry& entry) override {
    at_ = 0;
    return fill(entry);
  }
  bool next(Entry& entry) override {
    ++at_;
    return fill(entry);
  }
  void releaseSnapshot() override { --open; }
  bool terminate(std::uint32_t) override {
    ADD_FAILURE() << "only looks";
    return false;
  }

 private:
  bool fill(Entry& entry) {
    if (at_ >= running.size()) return false;
    entry = {running[at_].first, running[at_].second.c_str(), running[at_].second.size() + 1};
    return true;
  }
  std::size_t at_ = 0;
};

TEST(ClientPresence, AnotherProcessRunningTheClientsImage) {
  constexpr std::uint32_t kSelf = 9;
  const struct {
    const char* what;
    std::vector<std::pair<std::uint32_t, std::wstring>> running;
    bool listed;
    bool expected;
  } cases[] = {
      {"none", {{1, L"explorer.exe"}}, true, false},
      {"one, any case, any folder", {{1, L"explorer.exe"}, {4, L"C:\\old\\Tor.Exe"}}, true, true},
      {"only this program, so named", {{kSelf, L"tor.exe"}}, true, false},
      {"names that only look alike", {{2, L"tor.exe.bak"}, {3, L"mytor.exe"}}, true, false},
      {"no list", {{4, L"tor.exe"}}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Processes processes;
    processes.running = c.running;
    processes.listed = c.listed;
    EXPECT_EQ(relay::clientProcessRunning(processes, kSelf), c.expected);
    EXPECT_EQ(processes.open, 0);
  }
}

TEST(ClientPresence, TheHolderOfThePortRunsTheClientsImageOrNot) {
  Processes processes;
  processes.running = {{1, L"explorer.exe"}, {4, L"C:\\old\\Tor.Exe"}, {5, L"ssh.exe"}};
  EXPECT_TRUE(relay::processRunsClient(processes, 4));
  EXPECT_FALSE(relay::processRunsClient(processes, 5));
  EXPECT_FALSE(relay::processRunsClient(processes, 6)) << "gone since";
  processes.listed = false;
  EXPECT_FALSE(relay::processRunsClient(processes, 4));
  EXPECT_EQ(processes.open, 0);
}

}  // namespace
