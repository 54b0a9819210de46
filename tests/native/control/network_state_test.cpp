/*
 * Feeds NetworkState single-line STATUS_CLIENT events and checks three things after each: the tray
 * tip, whether seen() reports a change, and troubled(), which must be true just when the tip is
 * not empty. Also checks that each tip fits ui::kTipLimit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/network_state.h"
#include "control/tor_control_reply.h"
#include "ui/tray_tip.h"

namespace {

// An event reply with one line; the other two ReplyLine fields are left false and empty.
relay::ControlReply event(const std::string& line) {
  relay::ControlReply reply;
  reply.status = relay::kEventStatus;
  reply.lines.push_back(relay::ReplyLine{line, false, {}});
  return reply;
}

// The empty tip stands for no trouble.
constexpr const wchar_t* kWell = L"";
constexpr const wchar_t* kUnreachable = L"Quenvar 1.0：Tor 与网络的连接断了（连不上任何中继），正在重新连接；网页暂时打不开";
constexpr const wchar_t* kClock =
    L"Quenvar 1.0：Tor 与网络的连接断了（电脑的时钟跳变了，例如刚从睡眠中醒来），正在重新连接；网页暂时打不开";
constexpr const wchar_t* kNoReason = L"Quenvar 1.0：Tor 与网络的连接断了，正在重新连接；网页暂时打不开";
constexpr const wchar_t* kDirInfo = L"Quenvar 1.0：Tor 的网络目录信息不够用了，正在重新下载；网页暂时打不开";

struct Step {
  const char* line;
  const wchar_t* tip;  // after the line
  bool changed;
};

// Each journey is a run of events as Tor sends them once connected.
TEST(NetworkState, TheTipFollowsTorsTroubleUntilItRecovers) {
  // Each journey starts from a new NetworkState. `changed` is true exactly where the tip differs
  // from the step before, so a repeat of the same trouble reports false. The last journey also
  // covers badly formed lines: a key with a value, a reason without an event word, an unended
  // quote, a STATUS_GENERAL event and a bare keyword, each ignored.
  const std::vector<std::vector<Step>> journeys = {
      {{"STATUS_CLIENT NOTICE CIRCUIT_NOT_ESTABLISHED REASON=DIR_ALL_UNREACHABLE", kUnreachable, true},
       {"STATUS_CLIENT NOTICE CIRCUIT_NOT_ESTABLISHED REASON=DIR_ALL_UNREACHABLE", kUnreachable, false},
       {"STATUS_CLIENT NOTICE CIRCUIT_ESTABLISHED", kWell, true}},
      {{"STATUS_CLIENT NOTICE CIRCUIT_NOT_ESTABLISHED REASON=CLOCK_JUMPED", kClock, true},
       {"STATUS_CLIENT NOTICE CIRCUIT_ESTABLISHED", kWell, true}},
      {{"STATUS_CLIENT NOTICE CIRCUIT_NOT_ESTABLISHED REASON=SOMETHING_NEW", kNoReason, true},
       {"STATUS_CLIENT NOTICE CIRCUIT_NOT_ESTABLISHED", kNoReason, false}},
      // Lost circuits say more than short directory information; each clears on its own word.
      {{"STATUS_CLIENT WARN NOT_ENOUGH_DIR_INFO", kDirInfo, true},
       {"STATUS_CLIENT NOTICE CIRCUIT_NOT_ESTABLISHED REASON=DIR_ALL_UNREACHABLE", kUnreachable, true},
       {"STATUS_CLIENT NOTICE CIRCUIT_ESTABLISHED", kDirInfo, true},
       {"STATUS_CLIENT NOTICE ENOUGH_DIR_INFO", kWell, true}},
      // Routine events and other words change nothing.
      {{"STATUS_CLIENT NOTICE CONSENSUS_ARRIVED", kWell, false},
       {"STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=100 TAG=done SUMMARY=\"Done\"", kWell, false},
       {"STATUS_CLIENT NOTICE CIRCUIT_ESTABLISHED", kWell, false},
       {"STATUS_GENERAL WARN CLOCK_JUMPED TIME=120 IDLE=0", kWell, false},
       {"STATUS_CLIENT NOTICE REASON=DIR_ALL_UNREACHABLE", kWell, false},
       {"STATUS_CLIENT NOTICE CIRCUIT_NOT_ESTABLISHED=1", kWell, false},
       {"STATUS_CLIENT NOTICE CIRCUIT_NOT_ESTABLISHED REASON=\"unterminated", kWell, false},
       {"STATUS_CLIENT", kWell, false}},
  };
  for (const auto& journey : journeys) {
    relay::NetworkState state;
    for (const Step& step : journey) {
      SCOPED_TRACE(step.line);
      EXPECT_EQ(state.seen(event(step.line)), step.changed);
      EXPECT_EQ(state.tip(), step.tip);
      EXPECT_EQ(state.troubled(), std::wstring(step.tip) != kWell);
    }
  }
}

TEST(NetworkState, OnlyEventsCount) {
  relay::NetworkState state;
  // The same trouble line is used twice: first with a non-event status (250), then as an event
  // with a second line. Neither is taken, so only one-line events count.
  relay::ControlReply reply = event("STATUS_CLIENT NOTICE CIRCUIT_NOT_ESTABLISHED REASON=DIR_ALL_UNREACHABLE");
  reply.status = 250;
  EXPECT_FALSE(state.seen(reply));
  reply.status = relay::kEventStatus;
  reply.lines.push_back(relay::ReplyLine{"more", false, {}});
  EXPECT_FALSE(state.seen(reply));
  EXPECT_FALSE(state.troubled());
}

TEST(NetworkState, EveryTipFitsTheNotificationArea) {
  for (const wchar_t* tip : {kUnreachable, kClock, kNoReason, kDirInfo}) {
    // Sizes are in wide characters, as the tip is a wide string.
    EXPECT_LE(std::wstring(tip).size(), ui::kTipLimit) << tip;
  }
  relay::NetworkState state;
  // An EXTERNAL_ADDRESS reason maps to its own tip.
  state.seen(event("STATUS_CLIENT NOTICE CIRCUIT_NOT_ESTABLISHED REASON=EXTERNAL_ADDRESS"));
  EXPECT_EQ(state.tip(), L"Quenvar 1.0：Tor 与网络的连接断了（这台电脑的网络地址变了），正在重新连接；网页暂时打不开");
}

}  // namespace
