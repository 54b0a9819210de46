/*
 * Tests of relay::Controller's start, stop and clientEnded, run against fakes that all read and
 * write one shared World. Each fake records its step as a string in World::calls, so a test
 * compares the whole ordered sequence with lists such as kStartSteps. World's fields set each
 * fake's answers, and its while* hooks run code such as a nested start or stop from inside an
 * import, port probe, relay wait, bootstrap wait, config check or open box, the way nested message
 * loops would. ControllerTest owns the fakes and the controller: reset() rebuilds both the
 * controller and the World, resetHost() replaces only the World.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "switch/controller.h"
#include "resources/texts.h"

namespace {

using relay::ImportResult;
using relay::MessageKind;
using relay::RelayAddress;
using relay::RelayWait;
using Calls = std::vector<std::string>;

// Every found path is this folder plus a file name, so the trailing backslash is needed for
// kFolder + L"tor.exe" to form a path.
const std::wstring kFolder = L"C:\\Apps\\Quenvar\\";
const ImportResult kImported{ImportResult::Status::Imported, 0};
// Exit code 1 is the number the failure texts quote for a rejected import.
const ImportResult kRejected{ImportResult::Status::Failed, 1};
// The default relay that in.reg yields; because it is a loopback address the controller probes the
// port and waits for bootstrap, which tests skip by swapping in a non-local host name.
const RelayAddress kRelay{L"127.0.0.1", 9050};

// Plays the system: answers each step as set up, records the steps of every
// role in one order, and can run something "while waiting" for an import or
// a box, as the program's nested message loops do.
struct World {
  // Read at each report: whether the relay counts as running then.
  const relay::Controller* controller = nullptr;

  // Each presence or validity flag set to false makes the matching fake return std::nullopt or
  // false, failing the start at that check.
  bool clientThere = true;
  bool inThere = true;
  bool outThere = true;
  bool inIsScript = true;
  bool outIsScript = true;
  bool relayInPlace = true;
  // Busy is the only answer that leaves locks unchanged, so a Busy start or stop expects no
  // matching "unlock".
  relay::SettingsAccess access = relay::SettingsAccess::Granted;
  relay::PortHolder holder = relay::PortHolder::Unknown;
  int locks = 0;  // held now
  // Fields as the cases use them: success, an error code such as 193, and a folder path that the
  // launch reports as unreadable.
  relay::LaunchResult launch{true, 0, {}};
  relay::SaveResult save = relay::SaveResult::Saved;
  std::deque<ImportResult> imports;  // answers in order; imported when empty
  // Running flag and exit code; clientEnded tests set {false, 7} and expect the text to quote 7.
  relay::ClientStatus status{true, 0};
  // What Tor says when asked again about its configuration.
  relay::ConfigCheck configCheck;
  // Default-constructed; cases set listed = false or notEnded = 1 to make a sweep fail.
  relay::SweepResult sweep;
  relay::RestoreResult restore = relay::RestoreResult::Restored;
  // Returned by relayAddress and checked by EXPECT_EQ in launch, relay wait and bootstrap, so a
  // start must pass on exactly the address in.reg gave; std::nullopt means in.reg has no usable
  // relay.
  std::optional<RelayAddress> scriptRelay = kRelay;
  // Both port probes report this; when a sweep ends a running leftover client, portOpen becomes
  // portOpenAfterSweep, so the port frees only if that client held it.
  bool portOpen = false;
  bool clientRunning = false;
  bool portOpenAfterSweep = false;  // another program holds the port, not the client
  // Returned unless a nested stop abandoned the wait during whileWaiting.
  RelayWait wait{RelayWait::Outcome::Answered, 0};
  relay::BootstrapWait::Outcome bootstrap = relay::BootstrapWait::Outcome::Done;
  // Set by abandonBootstrap and cleared at the start of each awaitBootstrap, so only an abandon
  // made during the hook turns the outcome into Abandoned.
  bool bootstrapAbandoned = false;
  bool bootstrapping = false;  // inside the bootstrap wait
  bool ending = false;
  // Where the browser's setting stands: in.reg and the way back take effect or not.
  bool onRelay = false;
  // A successful in.reg import sets onRelay to inTakesEffect; restore clears onRelay only when
  // backTakesEffect is set.
  bool inTakesEffect = true;
  bool backTakesEffect = true;

  // Tor's bundle beside the client, and the way in that worked last time.
  std::optional<relay::BundleOffer> offer;
  std::optional<relay::Way> remembered;
  // What the bootstrap wait was given and what it found.
  std::optional<relay::Way> firstWay;
  // Zero when no plan was passed.
  std::size_t wayCount = 0;
  // Handed back only on a Done outcome; waysTried only on Stalled.
  std::optional<relay::Way> wayIn;
  std::vector<relay::WayTried> waysTried;

  // All hooks but whileCheckingConfig are cleared via std::exchange before they run, so each fires
  // once and a nested call of the same step runs without it; a hook may set itself again from
  // inside.
  std::function<void()> whileImporting;
  std::function<void()> whileBoxOpen;
  std::function<void()> whileWaiting;
  std::function<void()> whileCheckingPort;
  std::function<void()> whileBootstrapping;
  std::function<void()> whileCheckingConfig;

  Calls calls;
  std::vector<std::wstring> messages;
  std::vector<MessageKind> kinds;
  // One entry per report, sampled from controller->running() while the box is "open".
  std::vector<bool> runningAtReport;

  // Set by abandonRelayWait; cleared at the start of each waitForRelay so only an abandon during
  // that wait counts.
  bool abandoned = false;
};

// Tor client process role: finds tor.exe in kFolder, launches it, reports its status and ends it,
// recording each step.
class FakeClient final : public relay::Client {
 public:
  explicit FakeClient(World& world) : w(world) {}

  std::optional<std::wstring> findClient() override {
    w.calls.push_back("find client");
    return w.clientThere ? std::optional<std::wstring>(kFolder + L"tor.exe") : std::nullopt;
  }

  // The launch must receive the same relay that in.reg yielded.
  relay::LaunchResult launchClient(const std::wstring&, const RelayAddress& relay) override {
    EXPECT_EQ(relay, w.scriptRelay);
    w.calls.push_back("launch");
    return w.launch;
  }

  relay::ClientStatus clientStatus() override {
    w.calls.push_back("client status");
    return w.status;
  }

  void endLaunchedClient() override { w.calls.push_back("end client"); }

  void releaseClient() override { w.calls.push_back("release client"); }

  // Runs whileCheckingConfig on every call, since the hook is not cleared here.
  relay::ConfigCheck checkLaunchedConfig() override {
    w.calls.push_back("check config");
    if (w.whileCheckingConfig) w.whileCheckingConfig();
    return w.configCheck;
  }

  void watchClient() override { w.calls.push_back("watch client"); }

  // Ending a running client frees the port unless portOpenAfterSweep says another program still
  // holds it.
  relay::SweepResult endClientProcesses() override {
    w.calls.push_back("sweep");
    if (w.clientRunning) w.portOpen = w.portOpenAfterSweep;
    w.clientRunning = false;
    return w.sweep;
  }

  bool leftoverClientRunning() override {
    w.calls.push_back("client running?");
    return w.clientRunning;
  }

  // Same effect on port and client as the sweep, under its own step name.
  relay::SweepResult endLeftoverClients() override {
    w.calls.push_back("end leftovers");
    if (w.clientRunning) w.portOpen = w.portOpenAfterSweep;
    w.clientRunning = false;
    return w.sweep;
  }

  void awaitClientsGone() override { w.calls.push_back("await clients gone"); }


 private:
  World& w;
};

// Only rememberWay records a step, so offering a bundle or a remembered way adds just "remember
// way" to the expected sequence.
class FakeWays final : public relay::Ways {
 public:
  explicit FakeWays(World& world) : w(world) {}

  std::optional<relay::BundleOffer> bundleBeside(const std::wstring&) override { return w.offer; }
  std::optional<relay::Way> rememberedWay() override { return w.remembered; }
  void rememberWay(relay::Way way) override {
    w.calls.push_back("remember way");
    w.remembered = way;
  }

 private:
  World& w;
};

class FakePort final : public relay::RelayPort {
 public:
  explicit FakePort(World& world) : w(world) {}

  // The pre-launch probe; whileCheckingPort fires here, before anything is launched.
  bool portAnswers(const RelayAddress&) override {
    w.calls.push_back("port answers?");
    if (w.whileCheckingPort) std::exchange(w.whileCheckingPort, nullptr)();
    return w.portOpen;
  }

  // Asked after leftover clients are ended, to see whether the port is now free.
  bool portStillAnswers(const RelayAddress&) override {
    w.calls.push_back("port still answers?");
    return w.portOpen;
  }

  relay::PortHolder portHolder(const RelayAddress&) override {
    w.calls.push_back("holder?");
    return w.holder;
  }

  // A stop nested in whileWaiting calls abandonRelayWait, so this wait then returns Abandoned
  // instead of w.wait.
  RelayWait waitForRelay(const RelayAddress& relay) override {
    w.calls.push_back("wait for relay");
    EXPECT_EQ(relay, w.scriptRelay);
    w.abandoned = false;
    if (w.whileWaiting) std::exchange(w.whileWaiting, nullptr)();
    return w.abandoned ? RelayWait{RelayWait::Outcome::Abandoned, 0} : w.wait;
  }

  void abandonRelayWait() override {
    w.calls.push_back("abandon wait");
    w.abandoned = true;
  }


 private:
  World& w;
};

class FakeControl final : public relay::TorControl {
 public:
  explicit FakeControl(World& world) : w(world) {}

  // Records the plan's current way and count, flags bootstrapping around the hook so
  // stopWatchingNetwork can catch a call from inside, then builds a wait whose watch saw progress
  // 45 with tag requesting_descriptors.
  relay::BootstrapWait awaitBootstrap(const RelayAddress& relay, std::optional<relay::WayPlan> ways) override {
    EXPECT_EQ(relay, w.scriptRelay);
    w.calls.push_back("await bootstrap");
    w.firstWay = ways ? std::optional(ways->current()) : std::nullopt;
    w.wayCount = ways ? ways->count() : 0;
    w.bootstrapAbandoned = false;
    w.bootstrapping = true;
    if (w.whileBootstrapping) std::exchange(w.whileBootstrapping, nullptr)();
    w.bootstrapping = false;
    relay::BootstrapWait wait;
    wait.outcome = w.bootstrapAbandoned ? relay::BootstrapWait::Outcome::Abandoned : w.bootstrap;
    // The exit code 5 that the client-ended-while-connecting text quotes.
    wait.exitCode = 5;
    relay::BootstrapStatus at;
    // The 45 the stalled, control-lost and client-ended texts quote.
    at.progress = 45;
    at.tag = "requesting_descriptors";
    wait.watch.controlReady(0);
    wait.watch.seen(at, 0);
    // Moves the watch's clock relay::kQuietStallMs past the last status, so a Stalled outcome
    // comes with a watch quiet for that long.
    if (wait.outcome == relay::BootstrapWait::Outcome::Stalled) wait.watch.tick(relay::kQuietStallMs);
    if (wait.outcome == relay::BootstrapWait::Outcome::Done) wait.wayIn = w.wayIn;
    if (wait.outcome == relay::BootstrapWait::Outcome::Stalled) wait.waysTried = w.waysTried;
    return wait;
  }

  void abandonBootstrap() override {
    w.calls.push_back("abandon bootstrap");
    w.bootstrapAbandoned = true;
  }

  void watchNetwork() override { w.calls.push_back("watch network"); }
  void stopWatchingNetwork() override {
    // The channel goes with the watch: never while the wait still reads it.
    EXPECT_FALSE(w.bootstrapping) << "the control channel freed under the bootstrap wait";
    w.calls.push_back("stop watching network");
  }

 private:
  World& w;
};

// Finds in.reg and out.reg in kFolder and imports them, recording "in" or "out" by file name.
class FakeScripts final : public relay::Scripts {
 public:
  explicit FakeScripts(World& world) : w(world) {}

  std::optional<std::wstring> findScript(relay::Script s) override {
    const bool in = s == relay::Script::In;
    w.calls.push_back(in ? "find in" : "find out");
    if (!(in ? w.inThere : w.outThere)) return std::nullopt;
    return kFolder + (in ? L"in.reg" : L"out.reg");
  }

  bool isRegistryScript(const std::wstring& path) override {
    // Tells the scripts apart only by the in.reg suffix; any other path counts as out.
    const bool in = path.ends_with(L"in.reg");
    w.calls.push_back(in ? "check in" : "check out");
    return in ? w.inIsScript : w.outIsScript;
  }

  std::optional<RelayAddress> relayAddress(const std::wstring&) override {
    w.calls.push_back("relay address");
    return w.scriptRelay;
  }

  // Runs whileImporting before the answer, so a nested start or stop happens mid-import; with the
  // queue empty the import succeeds.
  ImportResult importScript(const std::wstring& path) override {
    w.calls.push_back(path.ends_with(L"in.reg") ? "import in" : "import out");
    if (w.whileImporting) std::exchange(w.whileImporting, nullptr)();
    ImportResult r = kImported;
    if (!w.imports.empty()) {
      r = w.imports.front();
      w.imports.pop_front();
    }
    // Only in.reg moves the browser onto the relay; out.reg leaves onRelay as is, and restore is
    // what clears it.
    if (r.ok() && path.ends_with(L"in.reg")) w.onRelay = w.inTakesEffect;
    return r;
  }

  void finishImportInFlight() override { w.calls.push_back("finish import"); }


 private:
  World& w;
};

class FakeSetting final : public relay::BrowserSetting {
 public:
  explicit FakeSetting(World& world) : w(world) {}

  // Granted and Unrecovered both count as a held lock, so the Unrecovered case expects an "unlock"
  // after it.
  relay::SettingsAccess lockSettings(const RelayAddress&) override {
    w.calls.push_back("lock");
    if (w.access != relay::SettingsAccess::Busy) ++w.locks;
    return w.access;
  }

  void unlockSettings() override {
    w.calls.push_back("unlock");
    // Catches an unlock with no lock held.
    EXPECT_GT(w.locks, 0);
    --w.locks;
  }

  relay::SaveResult saveUserSettings(const RelayAddress&) override {
    w.calls.push_back("save");
    return w.save;
  }

  void settleRelaySetting() override { w.calls.push_back("settle"); }

  bool relaySettingInPlace(const RelayAddress&) override {
    w.calls.push_back("in place?");
    return w.relayInPlace;
  }

  void forgetRelaySetting() override { w.calls.push_back("forget"); }

  void noteSwitchBack(const RelayAddress&) override { w.calls.push_back("note back"); }

  relay::RestoreResult restoreUserSettings() override {
    w.calls.push_back("restore");
    if (w.backTakesEffect) w.onRelay = false;
    return w.restore;
  }

  void announceSettingsChanged() override { w.calls.push_back("announce"); }

  bool proxyPointsAt(const RelayAddress&) override {
    w.calls.push_back("points at relay?");
    return w.onRelay;
  }


 private:
  World& w;
};

// One object fills both roles; report records the box and the running flag, then runs whileBoxOpen
// once, as a box's message loop would.
class FakeProgram final : public relay::ProgramLife, public relay::Reporter {
 public:
  explicit FakeProgram(World& world) : w(world) {}

  std::wstring programFolder() override { return kFolder; }

  bool programEnding() override { return w.ending; }

  void report(std::wstring_view text, MessageKind kind) override {
    w.calls.push_back(kind == MessageKind::Error ? "error box" : "information box");
    w.messages.emplace_back(text);
    w.kinds.push_back(kind);
    w.runningAtReport.push_back(w.controller->running());
    if (w.whileBoxOpen) std::exchange(w.whileBoxOpen, nullptr)();
  }


 private:
  World& w;
};

class ControllerTest : public ::testing::Test {
 protected:
  ControllerTest() { reset(); }

  // A new system and a controller that has run nothing yet.
  void reset() {
    // emplace destroys the previous controller before building a new one; program is passed once
    // among the roles and once more as the reporter.
    controller.emplace(relay::Controller::Roles{client, port, control, ways, scripts, setting, program}, program);
    resetHost();
  }
  // The same controller on a new system.
  void resetHost() {
    // Assigns in place: the fakes keep their reference to host and see the fresh World.
    host = World();
    // Needed by report, which reads running() at every box.
    host.controller = &*controller;
  }
  // Running, with the start's steps and box forgotten.
  void started() {
    // The ASSERT stops the test if the start failed, before the later steps run on a stopped
    // controller.
    controller->start();
    ASSERT_TRUE(controller->running());
    resetHost();
  }

  // Declared before the fakes so it exists when they bind their references to it.
  World host;
  FakeClient client{host};
  FakePort port{host};
  FakeControl control{host};
  FakeWays ways{host};
  FakeScripts scripts{host};
  FakeSetting setting{host};
  FakeProgram program{host};
  // Held in std::optional so reset() can destroy and rebuild it.
  std::optional<relay::Controller> controller;
};

// Checks before anything is launched, ending with the probe for a port already in use.
const Calls kChecks = {"find client", "find in", "check in", "relay address", "port answers?"};
// A local start: the settings lock is held from launch until "announce" and released before the
// waits, then taken again after bootstrap to confirm the browser still points at the relay.
const Calls kStartSteps = {"find client", "find in", "check in", "relay address", "port answers?", "lock",
                           "launch", "save", "import in", "settle", "points at relay?", "announce", "unlock",
                           "wait for relay", "await bootstrap", "lock", "points at relay?", "unlock",
                           "watch client", "watch network"};
// Putting the browser back: check the relay setting is still in place, note it, import out.reg,
// restore the kept copy, announce, then read the browser's proxy again.
const Calls kSwitchBack = {"lock",     "in place?", "note back", "find out",        "check out",
                           "import out", "restore", "announce",  "unlock", "points at relay?"};
// A stop's steps before the switch back; it reads in.reg's relay again to know what to switch back
// from.
const Calls kStopSteps = {"stop watching network", "sweep", "release client", "find in", "relay address"};

Calls join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The confirmation box is the last step, and running() is already true when it appears.
TEST_F(ControllerTest, StartLaunchesImportsWaitsForTheRelayThenConfirms) {
  controller->start();
  EXPECT_EQ(host.calls, join({kStartSteps, {"information box"}}));
  EXPECT_EQ(host.messages, std::vector<std::wstring>{texts::kStarted});
  EXPECT_EQ(host.runningAtReport, std::vector<bool>{true});
}

// A NoControl outcome takes the same steps and text as a full bootstrap.
TEST_F(ControllerTest, AClientWithoutAControlPortIsOnAtItsSocksGreetingAsBefore) {
  host.bootstrap = relay::BootstrapWait::Outcome::NoControl;
  controller->start();
  EXPECT_EQ(host.calls, join({kStartSteps, {"information box"}}));
  EXPECT_EQ(host.messages, std::vector<std::wstring>{texts::kStarted});
  EXPECT_TRUE(controller->running());
}

TEST_F(ControllerTest, TheBundlesWaysAreTriedFromTheOneThatWorkedLastAndTheWayInIsRemembered) {
  // No bundle: Tor's own way alone, nothing remembered.
  controller->start();
  // With no offer the bootstrap wait gets no plan, and nothing is remembered.
  EXPECT_FALSE(host.firstWay);
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "remember way"), 0);
  controller->stop();

  resetHost();
  relay::BundleOffer offer;
  // Three bundle ways, each with one bridge line and its program found.
  for (relay::Way way : {relay::Way::Snowflake, relay::Way::Obfs4, relay::Way::Meek}) {
    offer.bundle.ways.push_back({way, {*relay::readBridgeLine("obfs4 192.0.2.1:443")}, "lyrebird.exe"});
    offer.programFound.push_back(true);
  }
  host.offer = offer;
  host.remembered = relay::Way::Obfs4;
  host.wayIn = relay::Way::Snowflake;
  controller->start();
  // The remembered way leads; the plan counts four although three were offered, so it holds one
  // way beyond the bundle's.
  EXPECT_EQ(host.firstWay, relay::Way::Obfs4);
  EXPECT_EQ(host.wayCount, 4u);
  EXPECT_EQ(host.remembered, relay::Way::Snowflake);
  Calls steps = join({kStartSteps, {"information box"}});
  // The way in is remembered right after the bootstrap wait and before the settings are checked
  // again.
  steps.insert(std::find(steps.begin(), steps.end(), "await bootstrap") + 1, "remember way");
  EXPECT_EQ(host.calls, steps);
}

TEST_F(ControllerTest, SecondStartIsRefusedAndChangesNothing) {
  started();
  for (int again = 0; again < 2; ++again) {
    host.calls.clear();
    controller->start();
    // A refused second start touches no system step: only the error box.
    EXPECT_EQ(host.calls, (Calls{"error box"})) << again;
    EXPECT_EQ(host.messages.back(), texts::kAlreadyStarted);
    EXPECT_TRUE(controller->running());
  }
}

TEST_F(ControllerTest, StartIsRefusedOnceTheProgramIsEnding) {
  // Checked before any step, so even finding the client is skipped.
  host.ending = true;
  controller->start();
  EXPECT_EQ(host.calls, (Calls{"error box"}));
  EXPECT_EQ(host.messages[0], std::wstring(texts::kStartFailed) + L"\r本程序正在退出（或系统正在注销），所以不再启动代理。");
  EXPECT_FALSE(controller->running());
}

TEST_F(ControllerTest, BeforeTheLaunchAPortThatAnswersIsALeftoverClientOrAnotherProgram) {
  using relay::PortHolder;
  struct Case {
    const char* what;
    PortHolder holder;
    bool clientRunning;
    bool portOpenAfterSweep;
    Calls calls;
    bool started;
  };
  // Steps that clear a leftover client, ending with the check that the port is now free.
  const Calls ended = {"end leftovers", "await clients gone", "port still answers?"};
  // A Client holder skips the "client running?" question; a Foreign holder is refused with nothing
  // ended; Unknown asks whether a client runs and ends it, and starts only if the port then frees.
  const Case cases[] = {
      {"leftover client, no holder named", PortHolder::Unknown, true, false,
       join({kChecks, {"holder?", "client running?"}, ended, {"lock", "launch"}}), true},
      {"leftover client named as the holder", PortHolder::Client, true, false,
       join({kChecks, {"holder?"}, ended, {"lock", "launch"}}), true},
      {"another program, no holder named, an unrelated client running", PortHolder::Unknown, true, true,
       join({kChecks, {"holder?", "client running?"}, ended, {"error box"}}), false},
      {"another program named as the holder", PortHolder::Foreign, true, true,
       join({kChecks, {"holder?", "error box"}}), false},
      {"another program, no client", PortHolder::Unknown, false, true,
       join({kChecks, {"holder?", "client running?", "error box"}}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    host.portOpen = true;
    host.holder = c.holder;
    host.clientRunning = c.clientRunning;
    host.portOpenAfterSweep = c.portOpenAfterSweep;
    controller->start();
    // Compares only as many steps as the case lists; a run that stops early yields a shorter
    // prefix and fails the comparison.
    const std::size_t n = std::min(c.calls.size(), host.calls.size());
    EXPECT_EQ(Calls(host.calls.begin(), host.calls.begin() + static_cast<std::ptrdiff_t>(n)), c.calls);
    EXPECT_EQ(controller->running(), c.started);
    if (!c.started) {
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_NE(host.messages[0].find(L"端口 127.0.0.1:9050 已被另一个程序占用"), std::wstring::npos);
      EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "launch"), 0);
      EXPECT_NE(host.messages[0].find(texts::kBrowserUnchanged), std::wstring::npos);
    }
  }
}

// A non-local relay gets no port probe, relay wait or bootstrap; the client's status is asked
// instead and the text differs from kStarted.
TEST_F(ControllerTest, ARelayOnAnotherMachineIsSwitchedToButNotCalledCheckedOrOn) {
  host.scriptRelay = RelayAddress{L"relay.example", 9050};
  controller->start();
  const Calls expected = {"find client", "find in",     "check in", "relay address",    "lock",
                          "launch",      "save",        "import in", "settle",          "points at relay?",
                          "announce",    "unlock",      "client status", "lock", "points at relay?", "unlock",
                          "watch client", "watch network", "information box"};
  EXPECT_EQ(host.calls, expected);
  EXPECT_TRUE(controller->running());
  EXPECT_EQ(host.messages, std::vector<std::wstring>{L"浏览器的代理已经指向 relay.example:9050。\r"
                                                     L"这个地址不在本机上，本程序无法确认那里是正在工作的 Tor 代理。"});
  EXPECT_EQ(host.messages[0].find(texts::kStarted), std::wstring::npos);
}

TEST_F(ControllerTest, AnInRegWithoutAUsableRelayIsRefusedBeforeAnythingIsLaunched) {
  // Refused before the settings are locked or anything launched.
  host.scriptRelay = std::nullopt;
  controller->start();
  EXPECT_EQ(host.calls, (Calls{"find client", "find in", "check in", "relay address", "error box"}));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], std::wstring(texts::kStartFailed) + L"\r" + texts::kRelayUnusable + L"\r" + kFolder +
                                  L"in.reg\r" + texts::kCheckInScript + L"\r" + texts::kBrowserUnchanged);
  EXPECT_FALSE(controller->running());
}

TEST_F(ControllerTest, AFailedStartSaysWhyLeavesTheFlagAtZeroAndUndoesWhatItDid) {
  struct Case {
    const char* what;
    std::function<void(World&)> setUp;
    Calls calls;
    std::wstring saying;
  };
  // Steps up to the in.reg import, common to the later failures.
  const Calls launched = join({kChecks, {"lock", "launch", "save", "import in"}});
  // A failure in the relay wait: lock already released, client ended, then the switch back with no
  // further unlock.
  const Calls waited = {"settle", "points at relay?", "announce", "unlock", "wait for relay", "end client"};
  // Tor exits 1 on a torrc it refuses, and says why when asked to check it.
  const auto refusedTorrc = [](World& h) {
    h.wait = {RelayWait::Outcome::ClientEnded, 1};
    h.configCheck = {kFolder + L"torrc", true, 1,
                     "Jan 01 00:00:00.000 [notice] Read configuration file \"C:\\Apps\\Quenvar\\torrc\".\r\n"
                     "Jan 01 00:00:00.000 [warn] Failed to parse/validate config: If you set UseBridges, you must "
                     "specify at least one bridge.\r\n"
                     "Jan 01 00:00:00.000 [err] Reading config failed--see warnings above.\r\n"};
  };
  const Calls bootstrapped = {"settle",         "points at relay?", "announce",  "unlock",
                              "wait for relay", "await bootstrap",  "end client"};
  // Each case gives its setup, the steps expected before the error box and a substring of the
  // message; an import failure runs the switch back while the start's own lock is still held,
  // hence the trailing "unlock".
  const Case cases[] = {
      {"no client", [](World& h) { h.clientThere = false; }, {"find client"}, texts::kClientNotFound},
      {"no in.reg", [](World& h) { h.inThere = false; }, {"find client", "find in"}, texts::kInScriptNotFound},
      {"in.reg no script", [](World& h) { h.inIsScript = false; }, {"find client", "find in", "check in"},
       L"in.reg 不是注册表脚本"},
      {"another copy keeps the settings", [](World& h) { h.access = relay::SettingsAccess::Busy; },
       join({kChecks, {"lock"}}), L"另一个 Quenvar 正在修改浏览器的代理设置，40 秒内没有完成。"},
      {"what a crashed run began cannot be finished", [](World& h) { h.access = relay::SettingsAccess::Unrecovered; },
       join({kChecks, {"lock", "unlock"}}), texts::kCannotSave},
      {"launch refused", [](World& h) { h.launch = {false, 193, {}}; }, join({kChecks, {"lock", "launch", "unlock"}}),
       texts::kErrorNotAProgram},
      {"a torrc in a folder Tor cannot read", [](World& h) { h.launch = {false, 0, L"C:\\Программы\\"}; },
       join({kChecks, {"lock", "launch", "unlock"}}),
       std::wstring(texts::kFolderUnreadable) + L"\rC:\\Программы\\\r" + texts::kMoveToPlainFolder},
      {"settings not kept", [](World& h) { h.save = relay::SaveResult::Failed; },
       join({kChecks, {"lock", "launch", "save", "end client", "unlock"}}), texts::kCannotSave},
      {"in.reg rejected", [](World& h) { h.imports = {kRejected}; },
       join({launched, {"end client"}, kSwitchBack, {"unlock"}}), L"注册表工具 reg.exe 没有导入 in.reg（退出代码 1）："},
      {"in.reg imported to no effect (another proxy stays on)", [](World& h) { h.inTakesEffect = false; },
       join({launched, {"settle", "points at relay?", "end client"}, kSwitchBack, {"unlock"}}),
       L"导入 in.reg 之后，浏览器的代理仍然没有指向 Tor："},
      {"client ended before the port answered", [](World& h) { h.wait = {RelayWait::Outcome::ClientEnded, 3}; },
       join({launched, waited, kSwitchBack}), L"Tor 客户端还没有在 127.0.0.1:9050 上应答就退出了（退出代码 3）："},
      {"port never answered", [](World& h) { h.wait = {RelayWait::Outcome::TimedOut, 0}; },
       join({launched, waited, kSwitchBack}), L"Tor 客户端在 20 秒内没有在 127.0.0.1:9050 上应答："},
      {"Tor's bootstrap stalled", [](World& h) { h.bootstrap = relay::BootstrapWait::Outcome::Stalled; },
       join({launched, bootstrapped, kSwitchBack}), L"Tor 客户端连接 Tor 网络时停在了 45%（正在下载中继信息）"},
      {"every way in failed, direct and the bundle's bridges",
       [](World& h) {
         // Direct way warned at 5% with a refused-connection reason, and the bundle's obfs4 way
         // lacked its program, whose full path the text then names.
         h.bootstrap = relay::BootstrapWait::Outcome::Stalled;
         relay::WayTried direct;
         direct.end = relay::WayEnd::Warned;
         direct.reached = relay::BootstrapStatus{5, "conn", {}, false, {}, {}, 0, {}, {}, {}};
         direct.problem = relay::BootstrapStatus{5, "conn", {}, true, {}, "CONNECTREFUSED", 10, {}, {}, {}};
         relay::WayTried obfs4;
         obfs4.way = relay::Way::Obfs4;
         obfs4.end = relay::WayEnd::ProgramMissing;
         obfs4.program = kFolder + L"tor\\pluggable_transports\\lyrebird.exe";
         h.waysTried = {direct, obfs4};
       },
       join({launched, bootstrapped, kSwitchBack}),
       L"直连和 Tor 自带的内置网桥都没能连上 Tor 网络：\r直连：停在了 5%（正在连接中继），Tor 报告：中继拒绝了连接。\r"
       L"内置网桥 obfs4：找不到它的传输插件 C:\\Apps\\Quenvar\\tor\\pluggable_transports\\lyrebird.exe。\r请取得私人网桥"},
      {"the control connection closed on the way", [](World& h) { h.bootstrap = relay::BootstrapWait::Outcome::ControlLost; },
       join({launched, bootstrapped, kSwitchBack}), L"Tor 客户端在连接 Tor 网络时（45%，正在下载中继信息）断开了控制连接："},
      {"the client ended while connecting", [](World& h) { h.bootstrap = relay::BootstrapWait::Outcome::ClientEnded; },
       join({launched, bootstrapped, kSwitchBack}), L"Tor 客户端在连接 Tor 网络时（45%，正在下载中继信息）退出了（退出代码 5）："},
      {"another copy put the user's setting back meanwhile",
       [](World& h) {
         // The browser is off the relay and the setting no longer in place, so after the bootstrap
         // the relock sees this and the start ends the client without switching back.
         h.whileBootstrapping = [&h] {
           h.onRelay = false;
           h.relayInPlace = false;
         };
       },
       join({launched,
             {"settle", "points at relay?", "announce", "unlock", "wait for relay", "await bootstrap", "lock",
              "points at relay?", "unlock", "stop watching network", "end client"}}),
       L"启动期间浏览器的代理设置被改掉了，不再指向 Tor 代理 127.0.0.1:9050"},
      {"the control port fell silent", [](World& h) { h.bootstrap = relay::BootstrapWait::Outcome::ControlSilent; },
       join({launched, bootstrapped, kSwitchBack}), L"Tor 客户端的控制端口在 30 秒内没有应答："},
      {"the control port did not prove it is our client",
       [](World& h) { h.bootstrap = relay::BootstrapWait::Outcome::Unproven; }, join({launched, bootstrapped, kSwitchBack}),
       L"无法证明它就是本程序启动的 Tor 客户端"},
      {"Tor listens elsewhere: another program answered", [](World& h) { h.bootstrap = relay::BootstrapWait::Outcome::ListensElsewhere; },
       join({launched, bootstrapped, kSwitchBack}), L"端口 127.0.0.1:9050 已被另一个程序占用，Tor 客户端无法使用它："},
      {"another program answered in the client's stead",
       [](World& h) { h.wait = {RelayWait::Outcome::ForeignAnswered, 0}; }, join({launched, waited, kSwitchBack}),
       L"端口 127.0.0.1:9050 已被另一个程序占用，Tor 客户端无法使用它："},
      {"Tor refused the user's torrc", refusedTorrc, join({launched, waited, kSwitchBack, {"check config"}}),
       L"Tor 客户端不接受配置文件 torrc，启动后立即退出了（退出代码 1）：\rC:\\Apps\\Quenvar\\torrc\rTor 的说明：\r"
       L"Failed to parse/validate config: If you set UseBridges, you must specify at least one bridge.\r"
       L"Reading config failed--see warnings above.\r" + std::wstring(texts::kFixTorrc)},
      {"Tor's exit 1, yet the torrc passes its check",
       [](World& h) {
         h.wait = {RelayWait::Outcome::ClientEnded, 1};
         h.configCheck = {kFolder + L"torrc", true, 0, "Jan 01 00:00:00.000 [notice] Read configuration file.\n"
                                                        "Configuration was valid\n"};
       },
       join({launched, waited, kSwitchBack, {"check config"}}),
       L"Tor 客户端还没有在 127.0.0.1:9050 上应答就退出了（退出代码 1）：\rC:\\Apps\\Quenvar\\tor.exe\r" +
           std::wstring(texts::kCheckClientRuns)},
      {"relay elsewhere, Tor refused the torrc",
       [refusedTorrc](World& h) {
         refusedTorrc(h);
         h.scriptRelay = RelayAddress{L"relay.example", 9050};
         h.status = {false, 1};
       },
       join({{"find client", "find in", "check in", "relay address", "lock", "launch", "save", "import in", "settle",
              "points at relay?", "announce", "unlock", "client status", "end client"},
             kSwitchBack, {"check config"}}),
       L"Tor 客户端不接受配置文件 torrc，启动后立即退出了（退出代码 1）：\rC:\\Apps\\Quenvar\\torrc\r"},
      {"relay elsewhere, client ended at once",
       [](World& h) {
         h.scriptRelay = RelayAddress{L"relay.example", 9050};
         h.status = {false, 3};
       },
       join({{"find client", "find in", "check in", "relay address", "lock", "launch", "save", "import in", "settle",
              "points at relay?", "announce", "unlock", "client status", "end client"},
             kSwitchBack}),
       L"Tor 客户端启动后立即退出了（退出代码 3）："},
  };
  // Each failing start must also leave the browser off the relay.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    c.setUp(host);
    controller->start();
    EXPECT_EQ(host.calls, join({c.calls, {"error box"}}));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find(c.saying), std::wstring::npos);
    EXPECT_EQ(host.kinds[0], MessageKind::Error);
    EXPECT_FALSE(controller->running());
    EXPECT_FALSE(host.onRelay);
    // Once the cause is gone a start goes through.
    resetHost();
    controller->start();
    EXPECT_TRUE(controller->running());
  }
}

TEST_F(ControllerTest, AStopWhileTorIsAskedAboutItsTorrcIsTheOnlyWord) {
  host.wait = {RelayWait::Outcome::ClientEnded, 1};
  host.configCheck = {kFolder + L"torrc", true, 1, "Jan 01 00:00:00.000 [warn] Unknown option 'UseBridge'.\n"};
  // The stop runs inside the config check that follows the client's exit 1; its box must be the
  // only message.
  host.whileCheckingConfig = [&] { controller->stop(); };
  controller->start();
  EXPECT_EQ(host.messages, std::vector<std::wstring>{texts::kStopped});
  EXPECT_FALSE(controller->running());
}

TEST_F(ControllerTest, AnUndoThatLeavesTheBrowserOnTheRelaySaysSo) {
  // The undo after the timeout runs, yet restore leaves the browser on the relay.
  host.wait = {RelayWait::Outcome::TimedOut, 0};
  host.backTakesEffect = false;
  controller->start();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find(L"浏览器的代理设置仍然指向 Tor 代理 127.0.0.1:9050。"), std::wstring::npos);
  EXPECT_EQ(host.messages[0].find(texts::kBrowserRestored), std::wstring::npos);
}

TEST_F(ControllerTest, StopRunsEveryStepWhateverTheFlag) {
  // Stop from a fresh controller and from a running one must take the same steps.
  for (bool before : {false, true}) {
    reset();
    if (before) started();
    controller->stop();
    EXPECT_EQ(host.calls, join({kStopSteps, kSwitchBack, {"information box"}})) << before;
    EXPECT_EQ(host.messages, std::vector<std::wstring>{texts::kStopped});
    EXPECT_EQ(host.runningAtReport, std::vector<bool>{false});
  }
}

// Every case still reaches the restore; only the box's kind tells the outcome.
TEST_F(ControllerTest, StopReportsWhatItCouldNotDoAfterPuttingTheSettingsBack) {
  struct Case {
    const char* what;
    std::function<void(World&)> setUp;
    MessageKind kind;
  };
  const Case cases[] = {
      {"no process list", [](World& h) { h.sweep.listed = false; }, MessageKind::Error},
      {"a client left", [](World& h) { h.sweep.notEnded = 1; }, MessageKind::Error},
      {"out.reg rejected", [](World& h) { h.imports = {kRejected}; }, MessageKind::Error},
      {"out.reg no script", [](World& h) { h.outIsScript = false; }, MessageKind::Error},
      {"restore failed", [](World& h) { h.restore = relay::RestoreResult::Failed; }, MessageKind::Error},
      {"no out.reg, nothing kept",
       [](World& h) {
         h.outThere = false;
         h.restore = relay::RestoreResult::NothingSaved;
       },
       MessageKind::Error},
      {"no out.reg, the kept copy restored", [](World& h) { h.outThere = false; }, MessageKind::Information},
      {"the browser still on the relay as read afterwards",
       [](World& h) {
         h.onRelay = true;
         h.backTakesEffect = false;
       },
       MessageKind::Error},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the World is replaced; the controller stays stopped from the previous iteration or from
    // construction.
    resetHost();
    c.setUp(host);
    controller->stop();
    ASSERT_EQ(host.kinds.size(), 1u);
    EXPECT_EQ(host.kinds[0], c.kind);
    // The sweep directly follows "stop watching network" whatever goes wrong later.
    EXPECT_EQ(host.calls[1], "sweep");
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "restore"), host.calls.end());
    EXPECT_FALSE(controller->running());
  }
}

TEST_F(ControllerTest, AStopLeavesSettingsThatAreNoLongerTheRelaysAsTheyAre) {
  struct Case {
    const char* what;
    relay::SweepResult sweep;
    MessageKind kind;
  };
  const Case cases[] = {
      {"clean", {true, 0}, MessageKind::Information},
      {"a client left", {true, 1}, MessageKind::Error},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetHost();
    host.relayInPlace = false;
    host.outThere = false;  // not needed: no trouble from its absence
    host.sweep = c.sweep;
    controller->stop();
    EXPECT_EQ(host.calls, join({kStopSteps,
                                {"lock", "in place?", "forget", "unlock", "points at relay?",
                                 c.kind == MessageKind::Error ? "error box" : "information box"}}));
    ASSERT_EQ(host.kinds, std::vector<MessageKind>{c.kind});
    if (c.kind == MessageKind::Information) {
      EXPECT_EQ(host.messages[0], texts::kStopped);
    } else {
      EXPECT_NE(host.messages[0].find(texts::kBrowserNotOnRelayLeftAlone), std::wstring::npos);
      EXPECT_EQ(host.messages[0].find(texts::kOutScriptNotFound), std::wstring::npos);
    }
  }
}

TEST_F(ControllerTest, AStopWhileAnotherCopyKeepsTheSettingsChangesNothingAndSaysSo) {
  host.access = relay::SettingsAccess::Busy;
  controller->stop();
  // Busy at stop: no switch-back steps, only a read of the browser and the box.
  EXPECT_EQ(host.calls, join({kStopSteps, {"lock", "points at relay?", "error box"}}));
  ASSERT_EQ(host.messages.size(), 1u);
  const std::wstring& text = host.messages[0];
  EXPECT_NE(text.find(L"另一个 Quenvar 正在修改浏览器的代理设置，40 秒内没有完成。"), std::wstring::npos);
  EXPECT_NE(text.find(texts::kBrowserNotRestored), std::wstring::npos);
  EXPECT_NE(text.find(texts::kStopAgain), std::wstring::npos);
  EXPECT_FALSE(controller->running());
}

TEST_F(ControllerTest, TheSettingsAreNeverKeptLockedWhileABoxIsOpen) {
  struct Case {
    const char* what;
    std::function<void(World&)> setUp;
  };
  const Case cases[] = {
      {"started", [](World&) {}},
      {"in.reg rejected", [](World& h) { h.imports = {kRejected}; }},
      {"client ended", [](World& h) { h.wait = {RelayWait::Outcome::ClientEnded, 1}; }},
      {"launch refused", [](World& h) { h.launch = {false, 2, {}}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    c.setUp(host);
    // -1 stays if no box opened; 0 means every lock was released before the box.
    int locksAtBox = -1;
    host.whileBoxOpen = [&] { locksAtBox = host.locks; };
    controller->start();
    EXPECT_EQ(locksAtBox, 0);
    locksAtBox = -1;
    host.whileBoxOpen = [&] { locksAtBox = host.locks; };
    controller->stop();
    EXPECT_EQ(locksAtBox, 0);
  }
  // A stop nested in the start's import must open exactly one box, with no lock held.
  SCOPED_TRACE("a stop during the start's import");
  reset();
  std::vector<int> locksAtBoxes;
  host.whileImporting = [&] { controller->stop(); };
  host.whileBoxOpen = [&] { locksAtBoxes.push_back(host.locks); };
  controller->start();
  EXPECT_EQ(host.messages, std::vector<std::wstring>{texts::kStopped});
  EXPECT_EQ(locksAtBoxes, std::vector<int>{0});
}

TEST_F(ControllerTest, QuietStopDoesEverythingButTheBox) {
  started();
  controller->stop(relay::Controller::Report::Quiet);
  // Same steps as a loud stop, without the box.
  EXPECT_EQ(host.calls, join({kStopSteps, kSwitchBack}));
  EXPECT_FALSE(controller->running());
}

TEST_F(ControllerTest, AStopDuringTheStartsImportWaitsForItTakesOverAndTheStartSaysNothing) {
  host.whileImporting = [&] { controller->stop(); };
  controller->start();
  // Its box waits until the start has let go of the settings.
  const Calls expected = join({kChecks,
                               {"lock", "launch", "save", "import in", "abandon wait", "abandon bootstrap",
                                "finish import", "sweep", "find in", "relay address"},
                               kSwitchBack,
                               {"release client", "unlock", "information box"}});
  EXPECT_EQ(host.calls, expected);
  EXPECT_EQ(host.messages, std::vector<std::wstring>{texts::kStopped});
  EXPECT_FALSE(controller->running());
}

// A stop at any of these points ends the start silently: no watchers begun and the browser off the
// relay.
TEST_F(ControllerTest, AStopWhileWaitingForTheRelayWinsAndTheStartSaysNothing) {
  struct Case {
    const char* what;
    // Pointer to the World hook that runs the nested stop.
    std::function<void()> World::*during;
    bool launched;
  };
  for (const Case c : {Case{"before the launch", &World::whileCheckingPort, false},
                       Case{"after the import", &World::whileWaiting, true},
                       Case{"while Tor connects", &World::whileBootstrapping, true}}) {
    SCOPED_TRACE(c.what);
    reset();
    host.*c.during = [&] { controller->stop(); };
    controller->start();
    EXPECT_EQ(host.messages, std::vector<std::wstring>{texts::kStopped});
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "watch client"), 0);
    // Before the launch the port-probe hook stops the start, so no launch happens.
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "launch"), c.launched ? 1 : 0);
    EXPECT_FALSE(controller->running());
    EXPECT_FALSE(host.onRelay);
  }
}

TEST_F(ControllerTest, AStartAskedForWhileTheBoxOfAStopThatTookOverIsOpenRunsOnceTheFirstHasUnwound) {
  for (const auto during : {&World::whileImporting, &World::whileWaiting, &World::whileBootstrapping}) {
    SCOPED_TRACE(during == &World::whileImporting ? "import" : during == &World::whileWaiting ? "port" : "bootstrap");
    reset();
    // True only while the first start's nested stop is on the stack, so the box hook can tell
    // whether it runs inside it.
    bool firstStartOnStack = false;
    host.*during = [&] {
      firstStartOnStack = true;
      controller->stop();
      firstStartOnStack = false;
    };
    bool nestedInFirst = true;
    host.whileBoxOpen = [&] {
      nestedInFirst = firstStartOnStack;
      controller->start();
    };
    controller->start();
    // The box of the taking-over stop opened only after the first start returned.
    EXPECT_FALSE(nestedInFirst);
    EXPECT_EQ(host.messages, (std::vector<std::wstring>{texts::kStopped, texts::kStarted}));
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "watch client"), 1);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "launch"), 2);
    EXPECT_TRUE(controller->running());
    // The second start's steps came whole, after the first start let go of its client.
    const auto box = std::find(host.calls.begin(), host.calls.end(), "information box");
    ASSERT_NE(box, host.calls.end());
    EXPECT_EQ(Calls(box + 1, host.calls.end()), join({kStartSteps, {"information box"}}));
    EXPECT_NE(std::find(host.calls.begin(), box, "release client"), box);
  }
}

TEST_F(ControllerTest, AStopDuringAStartThatAnotherStopTookOverIsTheSameStop) {
  host.whileBootstrapping = [&] {
    controller->stop();
    // Marks where the second stop's steps begin.
    host.calls.push_back("--");
    controller->stop();
  };
  controller->start();
  const auto mark = std::find(host.calls.begin(), host.calls.end(), "--");
  ASSERT_NE(mark, host.calls.end());
  // The second stop only finishes what was left: stop watching, release, and the box.
  EXPECT_EQ(Calls(mark + 1, host.calls.end()), (Calls{"stop watching network", "release client", "information box"}));
  EXPECT_EQ(host.messages, std::vector<std::wstring>{texts::kStopped});
}

TEST_F(ControllerTest, StartsDuringAStartOrAStopsImportAreIgnored) {
  struct Case {
    const char* what;
    bool outerIsStart;
  };
  for (const Case c : {Case{"start during start", true}, Case{"start during stop", false}}) {
    SCOPED_TRACE(c.what);
    reset();
    Calls nested;
    host.whileImporting = [&] {
      const std::size_t before = host.calls.size();
      controller->start();
      // Only the steps the nested start added.
      nested.assign(host.calls.begin() + static_cast<std::ptrdiff_t>(before), host.calls.end());
    };
    c.outerIsStart ? controller->start() : controller->stop();
    // A start during an import adds no step and no box.
    EXPECT_EQ(nested, Calls{});
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(controller->running(), c.outerIsStart);
  }
}

TEST_F(ControllerTest, AStopDuringAStopsImportReturnsOnlyOnceTheSettingsAreBack) {
  Calls nested;
  host.onRelay = true;
  bool backWhenNestedReturned = false;
  host.whileImporting = [&] {
    const std::size_t before = host.calls.size();
    controller->stop();
    // Sampled as the nested stop returns: the settings must already be back by then.
    backWhenNestedReturned = !host.onRelay;
    nested.assign(host.calls.begin() + static_cast<std::ptrdiff_t>(before), host.calls.end());
  };
  controller->stop();
  // The nested stop finishes the outer stop's import, restores and announces, with no sweep or box
  // of its own.
  EXPECT_EQ(nested, (Calls{"finish import", "restore", "announce"}));
  EXPECT_TRUE(backWhenNestedReturned);
  // The stop under way restores nothing twice and reports once.
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "restore"), 1);
  EXPECT_EQ(host.messages, std::vector<std::wstring>{texts::kStopped});
}

TEST_F(ControllerTest, AStopDuringAFailedStartsUndoIsTheUndoItself) {
  host.imports = {kRejected};
  // whileImporting was cleared before this ran, so it is set again for the undo's out.reg import.
  host.whileImporting = [&] {
    // Re-armed for the undo's out.reg import.
    host.whileImporting = [&] { controller->stop(); };
  };
  controller->start();
  // The stop inside the undo takes no sweep of its own, and only the start's error box appears.
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "sweep"), 0);
  EXPECT_EQ(host.kinds, std::vector<MessageKind>{MessageKind::Error});
}

TEST_F(ControllerTest, StartWhileTheConfirmationIsOpenIsRefused) {
  // The confirmation box runs a second start, which is refused with an error box.
  host.whileBoxOpen = [&] { controller->start(); };
  controller->start();
  EXPECT_EQ(host.calls, join({kStartSteps, {"information box", "error box"}}));
  EXPECT_TRUE(controller->running());
}

TEST_F(ControllerTest, StopWhileTheStartConfirmationIsOpenCompletesOnItsOwn) {
  host.whileBoxOpen = [&] { controller->stop(); };
  controller->start();
  // The stop completes inside the box, after the start's whole sequence.
  EXPECT_EQ(host.calls, join({kStartSteps, {"information box"}, kStopSteps, kSwitchBack, {"information box"}}));
  EXPECT_FALSE(controller->running());
}

TEST_F(ControllerTest, AClientThatEndsWhileOnIsReportedAndTheBrowserStaysOnTheRelay) {
  controller->start();
  host.calls.clear();
  host.status = {false, 7};
  // Reports the exit, leaves the browser on the relay and stops the watchers without switching
  // back.
  controller->clientEnded();
  EXPECT_EQ(host.calls,
            (Calls{"client status", "release client", "stop watching network", "points at relay?", "error box"}));
  // Already not running when the box shows.
  EXPECT_EQ(host.runningAtReport.back(), false);
  const std::wstring& text = host.messages.back();
  EXPECT_NE(text.find(L"Tor 客户端已经退出（退出代码 7）"), std::wstring::npos);
  EXPECT_NE(text.find(L"浏览器仍然指向 Tor 代理 127.0.0.1:9050"), std::wstring::npos);
  EXPECT_TRUE(host.onRelay);
  // A start works again.
  controller->start();
  EXPECT_TRUE(controller->running());
}

// If the browser no longer points at the relay, the exit text must not claim it does.
TEST_F(ControllerTest, AClientEndAfterAnotherCopyPutTheSettingsBackDoesNotClaimTheRelay) {
  started();
  host.status = {false, 0};
  host.onRelay = false;
  controller->clientEnded();
  ASSERT_EQ(host.kinds, std::vector<MessageKind>{MessageKind::Error});
  EXPECT_NE(host.messages[0].find(L"Tor 客户端已经退出（退出代码 0）"), std::wstring::npos);
  EXPECT_EQ(host.messages[0].find(L"浏览器仍然指向"), std::wstring::npos);
  EXPECT_FALSE(controller->running());
}

TEST_F(ControllerTest, AClientEndNoticedOnceStoppedSaysNothing) {
  controller->stop();
  host.calls.clear();
  controller->clientEnded();
  // After a stop only the status is read and the client released; no new box appears.
  EXPECT_EQ(host.calls, (Calls{"client status", "release client"}));
  EXPECT_EQ(host.messages.size(), 1u);
}

}  // namespace
