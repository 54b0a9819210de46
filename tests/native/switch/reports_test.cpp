#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/native/switch/report_lines.h"
#include "switch/reports.h"
#include "resources/texts.h"

namespace {

using relay::ImportResult;
using relay::RestoreResult;
using relay::SwitchBack;
using report_lines::Lines;
using report_lines::lines;

const std::wstring kFolder = L"C:\\Apps\\Quenvar\\";

const relay::RelayAddress kRelay{L"127.0.0.1", 9050};

SwitchBack back(bool outFound, ImportResult::Status out, RestoreResult restore) {
  SwitchBack b;
  b.outScriptFound = outFound;
  b.outImport = {out, 0};
  b.restore = restore;
  return b;
}

SwitchBack leftOnRelay() {
  SwitchBack b = back(true, ImportResult::Status::Imported, RestoreResult::Restored);
  b.stillOnRelay = true;
  b.relay = kRelay;
  return b;
}

TEST(Reports, AMissingHelperSaysWhatWhereAndWhatToDo) {
  EXPECT_EQ(lines(relay::reports::clientMissing(kFolder)),
            (Lines{texts::kStartFailed, texts::kClientNotFound, texts::kLookedIn, kFolder, texts::kAndSearchPath,
                   texts::kPutClientBeside, texts::kBrowserUnchanged}));
  EXPECT_EQ(lines(relay::reports::inScriptMissing(kFolder)),
            (Lines{texts::kStartFailed, texts::kInScriptNotFound, texts::kLookedIn, kFolder, texts::kPutInScriptBack,
                   texts::kBrowserUnchanged}));
}

TEST(Reports, LaunchErrorsInPlainWords) {
  const struct {
    std::uint32_t error;
    std::wstring reason;
  } cases[] = {{2, texts::kErrorFileNotFound},
               {5, texts::kErrorAccessDenied},
               {193, texts::kErrorNotAProgram},
               {740, texts::kErrorNeedsElevation},
               {1234, L"系统错误 1234"}};
  for (const auto& c : cases) {
    const Lines said = lines(relay::reports::clientDidNotRun(kFolder + L"tor.exe", c.error));
    ASSERT_GE(said.size(), 3u);
    EXPECT_EQ(said[1], std::wstring(texts::kClientDidNotRun) + c.reason) << c.error;
    EXPECT_EQ(said[2], kFolder + L"tor.exe");
  }
}

TEST(Reports, AClientStoppedByTheLoaderIsToldInWordsWithItsCode) {
  const SwitchBack restored = back(true, ImportResult::Status::Imported, RestoreResult::Restored);
  const struct {
    std::uint32_t exitCode;
    std::wstring said;
    std::wstring advice;
  } cases[] = {
      {0xC0000135, L"Tor 客户端无法启动：找不到它需要的 DLL（状态代码 0xC0000135）：", texts::kPutWholeClientFolder},
      {0xC0000139, std::wstring(L"Tor 客户端无法启动：") + texts::kLoaderDllWrongVersion + L"（状态代码 0xC0000139）：",
       texts::kPutWholeClientFolder},
      {0xC000007B, std::wstring(L"Tor 客户端无法启动：") + texts::kLoaderWrongKind + L"（状态代码 0xC000007B）：",
       texts::kGetMatchingClient},
      {1, L"Tor 客户端启动后立即退出了（退出代码 1）：", texts::kCheckClientRuns},
      {0xC0000005, L"Tor 客户端启动后立即退出了（退出代码 3221225477）：", texts::kCheckClientRuns},
  };
  for (const auto& c : cases) {
    const Lines said = lines(relay::reports::clientEnded(kFolder + L"tor\\tor.exe", c.exitCode, std::nullopt, kFolder, restored));
    EXPECT_EQ(said, (Lines{texts::kStartFailed, c.said, kFolder + L"tor\\tor.exe", c.advice, texts::kBrowserRestored}))
        << c.exitCode;
  }
}

TEST(Reports, ATorrcTorRefusesIsNamedWithTorsOwnWordsOfIt) {
  const relay::TorrcRefusal refusal{kFolder + L"tor\\torrc", {L"Unknown option 'UseBridge'.  Failing.", L"x"}};
  const Lines restored = lines(relay::reports::torrcRefused(
      refusal, 1, kFolder, back(true, ImportResult::Status::Imported, RestoreResult::Restored)));
  EXPECT_EQ(restored, (Lines{texts::kStartFailed, L"Tor 客户端不接受配置文件 torrc，启动后立即退出了（退出代码 1）：",
                             kFolder + L"tor\\torrc", texts::kTorSays, L"Unknown option 'UseBridge'.  Failing.", L"x",
                             texts::kFixTorrc, texts::kBrowserRestored}));
  const Lines noOut = lines(relay::reports::torrcRefused(
      refusal, 1, kFolder, back(false, ImportResult::Status::NotRun, RestoreResult::NothingSaved)));
  EXPECT_NE(std::find(noOut.begin(), noOut.end(), texts::kOutScriptNotFound), noOut.end())
      << "what the undo could not do follows";
}

TEST(Reports, AFolderPathTooLongForWindowsIsNamedAsTheReason) {
  const std::wstring deep = L"C:\\" + std::wstring(250, L'd') + L"\\tor.exe";
  const struct {
    std::wstring path;
    std::uint32_t error;
    std::wstring reason;
    std::wstring advice;
  } cases[] = {
      {deep, 267, texts::kErrorPathTooLong, texts::kMoveToShorterPath},
      {deep, 3, texts::kErrorPathTooLong, texts::kMoveToShorterPath},
      {deep, 206, texts::kErrorPathTooLong, texts::kMoveToShorterPath},
      {deep, 5, texts::kErrorAccessDenied, texts::kCheckClient},
      {kFolder + L"tor.exe", 267, L"系统错误 267", texts::kCheckClient},
  };
  for (const auto& c : cases) {
    const Lines said = lines(relay::reports::clientDidNotRun(c.path, c.error));
    ASSERT_EQ(said.size(), 5u);
    EXPECT_EQ(said[1], texts::kClientDidNotRun + c.reason) << c.error;
    EXPECT_EQ(said[3], c.advice) << c.error;
  }
}

TEST(Reports, AFailedStartEndsWithWhereTheBrowserStands) {
  const struct {
    const char* what;
    SwitchBack back;
    std::wstring last;
  } cases[] = {
      {"user's copy restored", back(true, ImportResult::Status::Imported, RestoreResult::Restored),
       texts::kBrowserRestored},
      {"out.reg alone", back(true, ImportResult::Status::Imported, RestoreResult::NothingSaved), texts::kBrowserProxyOff},
      {"out.reg, copy not written back", back(true, ImportResult::Status::Imported, RestoreResult::Failed),
       texts::kBrowserProxyOffNotYours},
      {"nothing worked", back(true, ImportResult::Status::TimedOut, RestoreResult::Failed), texts::kBrowserNotRestored},
      {"all went back, yet the setting as read names the relay", leftOnRelay(),
       L"浏览器的代理设置仍然指向 Tor 代理 127.0.0.1:9050。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lines(relay::reports::clientEnded(kFolder + L"tor.exe", 1, std::nullopt, kFolder, c.back)).back(), c.last);
  }
  const Lines timedOut = lines(relay::reports::inImportFailed(
      kFolder + L"in.reg", {ImportResult::Status::TimedOut, 0}, kFolder,
      back(false, ImportResult::Status::NotRun, RestoreResult::NothingSaved)));
  EXPECT_EQ(timedOut[1], L"注册表工具 reg.exe 在 15 秒内没有导入完 in.reg：");
  EXPECT_NE(std::find(timedOut.begin(), timedOut.end(), texts::kOutScriptNotFound), timedOut.end());
  EXPECT_EQ(timedOut.back(), texts::kBrowserNotRestored);
}

TEST(Reports, AStopThatLeftTheUsersSettingsAloneHasNoScriptTrouble) {
  SwitchBack left = back(false, ImportResult::Status::NotRun, RestoreResult::NothingSaved);
  left.leftAlone = true;
  EXPECT_EQ(relay::reports::stopTrouble({true, 0}, kFolder, left), L"");
  EXPECT_EQ(lines(relay::reports::stopTrouble({true, 1}, kFolder, left)),
            (Lines{texts::kStopTrouble, L"有 1 个 tor.exe 进程无法结束。", texts::kBrowserNotOnRelayLeftAlone,
                   texts::kEndClientsYourself}));
}

TEST(Reports, AStopSaysWhatCouldNotComeBackAndAdvisesAnotherStopOnlyWhereItHelps) {
  SwitchBack unreadable = back(true, ImportResult::Status::Imported, RestoreResult::ConnectionsUnreadable);
  EXPECT_EQ(lines(relay::reports::stopTrouble({true, 0}, kFolder, unreadable)),
            (Lines{texts::kStopTrouble, texts::kBrowserRestoredButConnections, texts::kCheckConnections}));
  SwitchBack busy;
  busy.settingsBusy = true;
  EXPECT_EQ(lines(relay::reports::stopTrouble({true, 0}, kFolder, busy)),
            (Lines{texts::kStopTrouble, L"另一个 Quenvar 正在修改浏览器的代理设置，40 秒内没有完成。",
                   texts::kBrowserNotRestored, texts::kStopAgain}));
}

TEST(Reports, StopTroubleListsEachProblemThenTheWayOut) {
  const SwitchBack clean = back(true, ImportResult::Status::Imported, RestoreResult::Restored);
  EXPECT_EQ(relay::reports::stopTrouble({true, 0}, kFolder, clean), L"");
  EXPECT_EQ(relay::reports::stopTrouble({true, 0}, kFolder,
                                        back(false, ImportResult::Status::NotRun, RestoreResult::Restored)),
            L"")
      << "no out.reg is no trouble when the kept copy went back";

  EXPECT_EQ(lines(relay::reports::stopTrouble({true, 2}, kFolder, clean)),
            (Lines{texts::kStopTrouble, L"有 2 个 tor.exe 进程无法结束。", texts::kBrowserRestored,
                   texts::kEndClientsYourself}));
  EXPECT_EQ(lines(relay::reports::stopTrouble({false, 0}, kFolder, clean)),
            (Lines{texts::kStopTrouble, texts::kNoProcessList, texts::kBrowserRestored, texts::kEndClientsYourself}));
  EXPECT_EQ(lines(relay::reports::stopTrouble(
                {true, 0}, kFolder, back(false, ImportResult::Status::NotRun, RestoreResult::NothingSaved))),
            (Lines{texts::kStopTrouble, texts::kOutScriptNotFound, texts::kLookedIn, kFolder,
                   texts::kBrowserNotRestored, texts::kPutOutScriptBack}));
  EXPECT_EQ(lines(relay::reports::stopTrouble(
                {true, 0}, kFolder, back(true, ImportResult::Status::Failed, RestoreResult::NothingSaved))),
            (Lines{texts::kStopTrouble, L"注册表工具 reg.exe 没有导入 out.reg（退出代码 0）：", kFolder + L"out.reg",
                   texts::kBrowserNotRestored, texts::kStopAgain}));
  // Where the setting stands as read after the stop, not as assumed.
  EXPECT_EQ(lines(relay::reports::stopTrouble({true, 0}, kFolder, leftOnRelay())),
            (Lines{texts::kStopTrouble, L"浏览器的代理设置仍然指向 Tor 代理 127.0.0.1:9050。", texts::kStopAgain}));
}

TEST(Reports, TheRelaysPortIsNamedInEveryTextAboutIt) {
  const std::wstring client = kFolder + L"tor.exe";
  const SwitchBack restored = back(true, ImportResult::Status::Imported, RestoreResult::Restored);
  const struct {
    const char* what;
    std::wstring text;
    Lines expected;
  } cases[] = {
      {"port held", relay::reports::portHeld(kRelay),
       {texts::kStartFailed, L"端口 127.0.0.1:9050 已被另一个程序占用，Tor 客户端无法使用它：", texts::kFreePort,
        texts::kBrowserUnchanged}},
      {"never answered", relay::reports::relayNotAnswering(client, kRelay, kFolder, restored),
       {texts::kStartFailed, L"Tor 客户端在 20 秒内没有在 127.0.0.1:9050 上应答：", client,
        L"请确认 Tor 的 SocksPort 是 9050（与 in.reg 中的端口相同），并且 tor.exe 能够单独正常运行，然后再启动代理。",
        texts::kBrowserRestored}},
      {"ended before answering", relay::reports::clientEnded(client, 1, kRelay, kFolder, restored),
       {texts::kStartFailed, L"Tor 客户端还没有在 127.0.0.1:9050 上应答就退出了（退出代码 1）：", client,
        texts::kCheckClientRuns, texts::kBrowserRestored}},
      {"ended while on, IPv6", relay::reports::clientEndedWhileOn(0, relay::RelayAddress{L"::1", 9150}),
       {L"Tor 客户端已经退出（退出代码 0），代理已经停止工作。",
        L"浏览器仍然指向 Tor 代理 [::1]:9150，所以不会绕过 Tor 直接上网，但现在打不开网页。", texts::kStartOrStop}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lines(c.text), c.expected);
  }
}

}  // namespace
