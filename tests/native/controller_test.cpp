#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "relay/controller.h"
#include "resources/texts.h"

namespace {

// Records what the controller asked for, in order, and what the flag was when
// each message came up.
class RecordingHost final : public relay::Host {
 public:
  explicit RecordingHost(const int& flag) : flag_(flag) {}

  std::vector<std::string> calls;
  std::vector<std::wstring> messages;
  std::vector<int> flagAtMessage;
  std::function<void()> whileBoxOpen;

  void openClient() override { calls.push_back("open client"); }
  void importScript(relay::Script s) override { calls.push_back(s == relay::Script::In ? "import in" : "import out"); }
  void endClientProcesses() override { calls.push_back("sweep"); }
  void showMessage(std::wstring_view text, relay::MessageKind kind) override {
    calls.push_back(kind == relay::MessageKind::Error ? "error box" : "information box");
    messages.emplace_back(text);
    flagAtMessage.push_back(flag_);
    if (whileBoxOpen) {
      auto nested = std::move(whileBoxOpen);
      nested();
    }
  }

 private:
  const int& flag_;
};

using Calls = std::vector<std::string>;

TEST(Controller, StartLaunchesImportsSetsTheFlagThenConfirms) {
  int flag = 0;
  RecordingHost host(flag);
  relay::start(flag, host);
  EXPECT_EQ(host.calls, (Calls{"open client", "import in", "information box"}));
  EXPECT_EQ(host.messages, std::vector<std::wstring>{texts::kStarted});
  EXPECT_EQ(host.flagAtMessage, std::vector<int>{1});
  EXPECT_EQ(flag, 1);
}

TEST(Controller, SecondStartIsRefusedAndChangesNothing) {
  for (int running : {1, 7, -1}) {
    int flag = running;
    RecordingHost host(flag);
    relay::start(flag, host);
    EXPECT_EQ(host.calls, (Calls{"error box"})) << running;
    EXPECT_EQ(host.messages, std::vector<std::wstring>{texts::kAlreadyStarted});
    EXPECT_EQ(flag, running);
  }
}

TEST(Controller, StopRunsEveryStepWhateverTheFlag) {
  for (int before : {0, 1}) {
    int flag = before;
    RecordingHost host(flag);
    relay::stop(flag, host);
    EXPECT_EQ(host.calls, (Calls{"sweep", "import out", "information box"})) << before;
    EXPECT_EQ(host.messages, std::vector<std::wstring>{texts::kStopped});
    EXPECT_EQ(host.flagAtMessage, std::vector<int>{0});
    EXPECT_EQ(flag, 0);
  }
}

TEST(Controller, StartWhileTheConfirmationIsOpenIsRefused) {
  int flag = 0;
  RecordingHost host(flag);
  host.whileBoxOpen = [&] { relay::start(flag, host); };
  relay::start(flag, host);
  EXPECT_EQ(host.calls, (Calls{"open client", "import in", "information box", "error box"}));
  EXPECT_EQ(flag, 1);
}

TEST(Controller, StopWhileTheStartConfirmationIsOpenCompletesOnItsOwn) {
  int flag = 0;
  RecordingHost host(flag);
  host.whileBoxOpen = [&] { relay::stop(flag, host); };
  relay::start(flag, host);
  EXPECT_EQ(host.calls,
            (Calls{"open client", "import in", "information box", "sweep", "import out", "information box"}));
  EXPECT_EQ(flag, 0);
}

}  // namespace
