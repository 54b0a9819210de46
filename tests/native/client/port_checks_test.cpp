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

struct Running {
  std::uint32_t id;
  std::wstring exe;
  std::uint32_t parent;
};

class Processes final : public relay::ProcessList {
 public:
  std::vector<Running> running;
  bool listed = true;
  int open = 0;
  std::vector<std::uint32_t> ended;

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
  bool terminate(std::uint32_t id) override {
    ended.push_back(id);
    return true;
  }

 private:
  bool fill(Entry& entry) {
    if (at_ >= running.size()) return false;
    const Running& r = running[at_];
    entry = {r.id, r.exe.c_str(), r.exe.size() + 1, r.parent};
    return true;
  }
  std::size_t at_ = 0;
};

TEST(ClientPresence, ALeftoverClientIsOneNoOtherRunningCopyStarted) {
  const relay::ThisProgram self{9, L"quenvar.exe"};
  const struct {
    const char* what;
    std::vector<Running> running;
    bool listed;
    bool leftover;
    std::vector<std::uint32_t> ended;
  } cases[] = {
      {"none", {{1, L"explorer.exe", 0}}, true, false, {}},
      {"one, any case, any folder", {{1, L"explorer.exe", 0}, {4, L"C:\\old\\Tor.Exe", 1}}, true, true, {4}},
      {"only this program, so named", {{9, L"tor.exe", 1}}, true, false, {}},
      {"names that only look alike", {{2, L"tor.exe.bak", 0}, {3, L"mytor.exe", 0}}, true, false, {}},
      {"another running copy's client", {{7, L"QUENVAR.EXE", 1}, {4, L"tor.exe", 7}}, true, false, {}},
      {"its copy gone: a leftover", {{4, L"tor.exe", 7}}, true, true, {4}},
      {"started by this program", {{4, L"tor.exe", 9}}, true, true, {4}},
      {"started by another program", {{7, L"launcher.exe", 1}, {4, L"tor.exe", 7}, {5, L"tor.exe", 8}}, true, true,
       {4, 5}},
      {"no list", {{4, L"tor.exe", 0}}, false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Processes processes;
    processes.running = c.running;
    processes.listed = c.listed;
    EXPECT_EQ(relay::leftoverClientRunning(processes, self), c.leftover);
    const relay::SweepResult sweep = relay::endLeftoverClients(processes, self);
    EXPECT_EQ(sweep.listed, c.listed);
    EXPECT_EQ(processes.ended, c.ended);
    EXPECT_EQ(processes.open, 0);
  }
}

TEST(ClientPresence, TheHolderOfThePortIsALeftoverClientOrNot) {
  const relay::ThisProgram self{9, L"quenvar.exe"};
  Processes processes;
  processes.running = {{1, L"explorer.exe", 0}, {4, L"C:\\old\\Tor.Exe", 1}, {5, L"ssh.exe", 1},
                       {7, L"quenvar.exe", 1}, {8, L"tor.exe", 7}};
  EXPECT_TRUE(relay::processIsLeftoverClient(processes, 4, self));
  EXPECT_FALSE(relay::processIsLeftoverClient(processes, 5, self));
  EXPECT_FALSE(relay::processIsLeftoverClient(processes, 8, self)) << "another running copy's";
  EXPECT_FALSE(relay::processIsLeftoverClient(processes, 6, self)) << "gone since";
  processes.listed = false;
  EXPECT_FALSE(relay::processIsLeftoverClient(processes, 4, self));
  EXPECT_EQ(processes.open, 0);
}

}  // namespace
