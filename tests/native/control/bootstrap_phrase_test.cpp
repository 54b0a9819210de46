#include <gtest/gtest.h>

#include <string>

#include "control/bootstrap_phrase.h"
#include "ways/way_tips.h"
#include "resources/bootstrap_texts.h"
#include "ui/tray_tip.h"

namespace {

// Every tag of Tor 0.4's bootstrap, and an older one it no longer sends.
const char* const kTags[] = {
    "starting",       "conn_pt",           "conn_done_pt",      "conn_proxy",       "conn_done_proxy",
    "conn",           "conn_done",         "handshake",         "handshake_done",   "onehop_create",
    "requesting_status", "loading_status", "loading_keys",      "requesting_descriptors",
    "loading_descriptors", "enough_dirinfo", "ap_conn_pt",      "ap_conn_done_pt",  "ap_conn_proxy",
    "ap_conn_done_proxy", "ap_conn",       "ap_conn_done",      "ap_handshake",     "ap_handshake_done",
    "circuit_create", "done",
};

TEST(BootstrapPhrase, EachTagHasWordsOfOurs) {
  const struct {
    const char* tag;
    const wchar_t* words;
  } cases[] = {
      {"starting", texts::kPhaseStarting},
      {"conn", texts::kPhaseConnectingRelay},
      {"ap_conn", texts::kPhaseConnectingRelay},
      {"conn_pt", texts::kPhaseConnectingTransport},
      {"ap_conn_done_proxy", texts::kPhaseConnectedProxy},
      {"handshake", texts::kPhaseHandshaking},
      {"ap_handshake_done", texts::kPhaseHandshakeDone},
      {"onehop_create", texts::kPhaseDirectoryLink},
      {"requesting_status", texts::kPhaseLoadingDirectory},
      {"loading_keys", texts::kPhaseLoadingCertificates},
      {"requesting_descriptors", texts::kPhaseLoadingRelayInfo},
      {"loading_descriptors", texts::kPhaseLoadingRelayInfo},
      {"enough_dirinfo", texts::kPhaseEnoughDirectory},
      {"circuit_create", texts::kPhaseBuildingCircuit},
      {"done", texts::kPhaseDone},
      {"conn_or", texts::kPhaseOther},
      {"", texts::kPhaseOther},
      {"CONN", texts::kPhaseOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(std::wstring(relay::phaseWords(c.tag)), c.words);
  }
  for (const char* tag : kTags) {
    EXPECT_NE(std::wstring(relay::phaseWords(tag)), texts::kPhaseOther) << tag;
  }
}

TEST(BootstrapPhrase, TheTipShowsThePercentageAndThePhase) {
  relay::BootstrapStatus status;
  status.progress = 45;
  status.tag = "requesting_descriptors";
  EXPECT_EQ(relay::bootstrapTip(status), L"Quenvar 1.0：正在连接 Tor 网络 45%（正在下载中继信息）");
  status.progress = 0;
  status.tag = "starting";
  EXPECT_EQ(relay::bootstrapTip(status), L"Quenvar 1.0：正在连接 Tor 网络 0%（正在启动）");
  status.progress = 100;
  status.tag = "something_new";
  EXPECT_EQ(relay::bootstrapTip(status), L"Quenvar 1.0：正在连接 Tor 网络 100%（正在连接）");
}

TEST(BootstrapPhrase, EveryTipFitsTheNotificationArea) {
  relay::BootstrapStatus status;
  status.progress = 100;
  for (const char* tag : kTags) {
    status.tag = tag;
    const std::wstring tip = relay::bootstrapTip(status);
    EXPECT_LE(tip.size(), ui::kTipLimit) << tag;
    EXPECT_EQ(ui::cutTip(tip), tip) << tag;
  }
}

}  // namespace
