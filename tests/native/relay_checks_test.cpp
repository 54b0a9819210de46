#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "relay/before_launch.h"
#include "relay/client_presence.h"
#include "relay/socks_greeting.h"

namespace {

using relay::BeforeLaunch;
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

TEST(BeforeLaunch, APortThatAnswersIsALeftoverClientOrAnotherProgram) {
  const struct {
    bool portAnswers;
    bool clientRunning;
    BeforeLaunch expected;
  } cases[] = {
      {false, false, BeforeLaunch::Launch},
      {false, true, BeforeLaunch::Launch},
      {true, true, BeforeLaunch::EndLeftoverClient},
      {true, false, BeforeLaunch::RefusePortHeld},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(relay::decideBeforeLaunch(c.portAnswers, c.clientRunning), c.expected)
        << c.portAnswers << " " << c.clientRunning;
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

}  // namespace
