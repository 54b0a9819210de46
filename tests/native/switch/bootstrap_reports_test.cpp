#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/native/switch/report_lines.h"
#include "control/bootstrap_watch.h"
#include "switch/reports.h"
#include "resources/bootstrap_texts.h"
#include "resources/texts.h"
#include "resources/way_texts.h"

namespace {

using relay::BootstrapStatus;
using relay::BootstrapWatch;
using relay::ImportResult;
using relay::Recommendation;
using relay::RestoreResult;
using relay::SwitchBack;
using report_lines::Lines;
using report_lines::lines;

const std::wstring kFolder = L"C:\\Apps\\Quenvar\\";
const std::wstring kClient = kFolder + L"tor.exe";
constexpr std::uint64_t kStart = 1'000;

SwitchBack restored() {
  SwitchBack back;
  back.outScriptFound = true;
  back.outImport = {ImportResult::Status::Imported, 0};
  back.restore = RestoreResult::Restored;
  return back;
}

BootstrapStatus status(int progress, const char* tag) {
  BootstrapStatus s;
  s.progress = progress;
  s.tag = tag;
  return s;
}

BootstrapStatus problem(int progress, const char* tag, const char* warning, const char* reason) {
  BootstrapStatus s = status(progress, tag);
  s.problem = true;
  s.warning = warning;
  s.reason = reason;
  s.count = 10;
  s.recommendation = Recommendation::Warn;
  return s;
}

// A watch that saw `seen` and then stalled after Tor's warning.
BootstrapWatch stalledAfter(const BootstrapStatus& seen) {
  BootstrapWatch watch(kStart);
  watch.controlReady(kStart);
  watch.seen(status(seen.progress, seen.tag.c_str()), kStart);
  watch.seen(seen, kStart + 60'000);
  EXPECT_EQ(watch.tick(kStart + 60'000 + relay::kWarnedStallMs), BootstrapWatch::Outcome::Stalled);
  return watch;
}

TEST(BootstrapReports, AStallSaysWhereTorStoppedWhyAndWhatToDo) {
  const struct {
    const char* what;
    BootstrapStatus problem;
    std::wstring reason;
    const wchar_t* advice;
  } cases[] = {
      {"refused", problem(5, "conn", "Connection refused", "CONNECTREFUSED"),
       L"Tor 报告的原因：中继拒绝了连接（Connection refused）。", texts::kCheckConnection},
      {"unreachable", problem(5, "conn", "Network is unreachable", "NOROUTE"),
       L"Tor 报告的原因：网络不通（Network is unreachable）。", texts::kCheckConnection},
      {"handshakes reset", problem(10, "conn_done", "Connection reset by peer", "CONNECTRESET"),
       L"与中继的加密握手一再中断（Connection reset by peer），您所在的网络似乎在阻止 Tor。", texts::kUseBridges},
      {"handshakes end", problem(14, "handshake", "", "DONE"),
       L"与中继的加密握手一再中断（DONE），您所在的网络似乎在阻止 Tor。", texts::kUseBridges},
      {"clock", problem(15, "handshake_done", "Clock skew 7200 in NETINFO cell from OR", "CLOCK_SKEW"),
       L"Tor 报告的原因：这台电脑的时钟与 Tor 网络相差太多（Clock skew 7200 in NETINFO cell from OR）。",
       texts::kFixClock},
      {"unknown reason", problem(25, "requesting_status", "Something odd", "NEWREASON"),
       L"Tor 报告的原因：Something odd。", texts::kCheckConnection},
      {"words alone", problem(5, "conn", "", "TIMEOUT"), L"Tor 报告的原因：连接超时。", texts::kCheckConnection},
      {"nothing said", problem(5, "conn", "", "MISC"), texts::kTorGaveNoReason, texts::kCheckConnection},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BootstrapWatch watch = stalledAfter(c.problem);
    const Lines said = lines(relay::reports::bootstrapStalled(watch, kFolder, restored()));
    ASSERT_EQ(said.size(), 5u);
    EXPECT_EQ(said[0], texts::kStartFailed);
    EXPECT_EQ(said[2], c.reason);
    EXPECT_EQ(said[3], c.advice);
    EXPECT_EQ(said[4], texts::kBrowserRestored);
  }
}

TEST(BootstrapReports, TheStallLineGivesPercentagePhaseAndTheQuietTime) {
  const BootstrapWatch watch = stalledAfter(problem(45, "requesting_descriptors", "Connection refused", "CONNECTREFUSED"));
  const Lines said = lines(relay::reports::bootstrapStalled(watch, kFolder, restored()));
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(said[1], L"Tor 客户端连接 Tor 网络时停在了 45%（正在下载中继信息），90 秒没有任何进展。");
}

TEST(BootstrapReports, AQuietStallWithoutTorsWordAdvisesCheckingTheConnection) {
  BootstrapWatch watch(kStart);
  watch.seen(status(5, "conn"), kStart);
  ASSERT_EQ(watch.tick(kStart + relay::kQuietStallMs), BootstrapWatch::Outcome::Stalled);
  const Lines said = lines(relay::reports::bootstrapStalled(watch, kFolder, restored()));
  EXPECT_EQ(said, (Lines{texts::kStartFailed, L"Tor 客户端连接 Tor 网络时停在了 5%（正在连接中继），240 秒没有任何进展。",
                         texts::kTorGaveNoReason, texts::kCheckConnection, texts::kBrowserRestored}));
}

TEST(BootstrapReports, WhereTheUndoFailedTheStallSaysSo) {
  SwitchBack back;
  back.outScriptFound = false;
  back.restore = RestoreResult::Failed;
  const BootstrapWatch watch = stalledAfter(problem(5, "conn", "Connection refused", "CONNECTREFUSED"));
  const Lines said = lines(relay::reports::bootstrapStalled(watch, kFolder, back));
  ASSERT_EQ(said.size(), 8u);
  EXPECT_EQ(said[3], texts::kCheckConnection);
  EXPECT_EQ(said[4], texts::kOutScriptNotFound);
  EXPECT_EQ(said[6], kFolder);
  EXPECT_EQ(said[7], texts::kBrowserNotRestored);
}

TEST(BootstrapReports, AControlConnectionLostOnTheWaySaysWhereTorWas) {
  EXPECT_EQ(lines(relay::reports::controlLost(kClient, status(50, "loading_descriptors"), kFolder, restored())),
            (Lines{texts::kStartFailed, L"Tor 客户端在连接 Tor 网络时（50%，正在下载中继信息）断开了控制连接：", kClient,
                   texts::kCheckClientRuns, texts::kBrowserRestored}));
}

TEST(BootstrapReports, TorsWordsAreShownAsPrintableText) {
  BootstrapStatus odd = problem(5, "conn", "bad\x01\xC3\xA9 end", "NEWREASON");
  const BootstrapWatch watch = stalledAfter(odd);
  const Lines said = lines(relay::reports::bootstrapStalled(watch, kFolder, restored()));
  ASSERT_GE(said.size(), 3u);
  EXPECT_EQ(said[2], L"Tor 报告的原因：bad??? end。");
  BootstrapStatus longWarning = problem(5, "conn", "", "NEWREASON");
  longWarning.warning = std::string(1000, 'w');
  const Lines cut = lines(relay::reports::bootstrapStalled(stalledAfter(longWarning), kFolder, restored()));
  ASSERT_GE(cut.size(), 3u);
  EXPECT_LT(cut[2].size(), 200u);
}

}  // namespace

namespace {

relay::WayTried wayTried(relay::Way way, relay::WayEnd end, std::optional<BootstrapStatus> reached,
                         std::optional<BootstrapStatus> problem = std::nullopt) {
  relay::WayTried tried;
  tried.way = way;
  tried.end = end;
  tried.reached = std::move(reached);
  tried.problem = std::move(problem);
  tried.quietMs = 60'000;
  tried.status = 2;
  tried.program = L"C:\\q\\tor\\pluggable_transports\\lyrebird.exe";
  return tried;
}

TEST(BootstrapReports, EveryWayFailedSaysWhatEachWayItselfDidAndAdvisesByCause) {
  using relay::Way;
  using relay::WayEnd;
  const std::wstring lyrebird = L"C:\\q\\tor\\pluggable_transports\\lyrebird.exe";
  const struct {
    const char* what;
    std::vector<relay::WayTried> ways;
    bool windowsBefore8;
    Lines said;  // between the heading and the private bridges' advice
  } cases[] = {
      {"each way's own progress; a way with none of its own says so",
       {wayTried(Way::Direct, WayEnd::Warned, status(14, "handshake"),
                 problem(14, "handshake", "Connection reset by peer", "CONNECTRESET")),
        wayTried(Way::Snowflake, WayEnd::NoProxies, std::nullopt),
        wayTried(Way::Obfs4, WayEnd::BridgeUnreachable, std::nullopt),
        wayTried(Way::Meek, WayEnd::Stalled, status(25, "requesting_status"))},
       false,
       {L"直连：停在了 14%（正在与中继握手），Tor 报告：连接被中途切断。",
        L"内置网桥 snowflake：没有带来新的进展，snowflake 的中介服务器（broker）有应答，但 60 秒内没有找到可用的 "
        L"snowflake 代理。",
        L"内置网桥 obfs4：没有带来新的进展，连不上其中任何一个网桥。",
        L"内置网桥 meek：停在了 25%（正在下载网络目录），60 秒没有任何进展。"}},
      {"exit status 2 is blamed on Windows 7 only there",
       {wayTried(Way::Obfs4, WayEnd::TransportEnds, std::nullopt)}, false,
       {L"内置网桥 obfs4：没有带来新的进展，传输插件 " + lyrebird + L" 一再退出（退出代码 2）。"}},
      {"on Windows 7",
       {wayTried(Way::Obfs4, WayEnd::TransportEnds, std::nullopt)}, true,
       {L"内置网桥 obfs4：没有带来新的进展，传输插件 " + lyrebird +
        L" 一再退出（退出代码 2）：它需要更新版本的 Windows，在 Windows 7 上无法运行。"}},
      {"an offline machine is told first",
       {wayTried(Way::Direct, WayEnd::Warned, std::nullopt, problem(0, "starting", "No route to host", "NOROUTE")),
        wayTried(Way::Obfs4, WayEnd::BridgeUnreachable, std::nullopt)},
       false,
       {L"直连：没有带来新的进展，Tor 报告：网络不通。", L"内置网桥 obfs4：没有带来新的进展，连不上其中任何一个网桥。",
        texts::kWaysOffline, texts::kCheckConnection}},
      {"a wrong clock is told first",
       {wayTried(Way::Direct, WayEnd::Warned, status(15, "handshake_done"),
                 problem(15, "handshake_done", "Clock skew", "CLOCK_SKEW"))},
       false,
       {L"直连：停在了 15%（已与中继完成握手），Tor 报告：这台电脑的时钟与 Tor 网络相差太多。", texts::kWaysClockWrong,
        texts::kFixClock}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Lines said = lines(relay::reports::everyWayFailed(c.ways, c.windowsBefore8, kFolder, restored()));
    ASSERT_EQ(said.size(), c.said.size() + 6) << testing::PrintToString(said);
    EXPECT_EQ(said[1], texts::kEveryWayFailed);
    EXPECT_EQ(Lines(said.begin() + 2, said.begin() + 2 + static_cast<std::ptrdiff_t>(c.said.size())), c.said);
    EXPECT_EQ(said[said.size() - 4], std::wstring(texts::kGetPrivateBridge).substr(0, said[said.size() - 4].size()));
  }
}

}  // namespace
