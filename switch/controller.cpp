#include "switch/controller.h"

#include "browser/proxy_server.h"
#include "switch/before_launch.h"
#include "switch/reports.h"
#include "switch/torrc_refusal.h"
#include "resources/texts.h"

#include <utility>

namespace relay {
namespace {

// Only a relay on this machine can be told apart from another program.
bool checkable(const RelayAddress& relay) { return loopbackKind(relay.host) != Loopback::No; }

// The settings, locked among copies for as long as it lives.
class SettingsLock {
 public:
  SettingsLock(BrowserSetting& setting, const RelayAddress& relay)
      : setting_(setting), access_(setting.lockSettings(relay)) {}
  ~SettingsLock() {
    if (access_ != SettingsAccess::Busy) setting_.unlockSettings();
  }
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;
  SettingsAccess access() const { return access_; }

 private:
  BrowserSetting& setting_;
  SettingsAccess access_;
};

}  // namespace

// The controller's state for as long as a start or a stop is on the stack;
// the state before it comes back as it unwinds.
class Controller::BusyScope {
 public:
  BusyScope(Busy& busy, Busy now) : busy_(busy), was_(std::exchange(busy, now)) {}
  ~BusyScope() { busy_ = was_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  Busy& busy_;
  Busy was_;
};

void Controller::start() {
  // One start at a time, and none while a stop puts the settings back.
  if (busy_ != Busy::No) return;
  {
    const BusyScope starting(busy_, Busy::Starting);
    startOvertaken_ = false;
    startSteps();
  }
  // Said once the start holds nothing: not the settings, not a wait.
  if (std::optional<Said> said = std::exchange(said_, std::nullopt)) reporter_.report(said->text, said->kind);
}

void Controller::say(std::wstring text, MessageKind kind) { said_ = Said{std::move(text), kind}; }

void Controller::startSteps() {
  if (program_.programEnding()) {
    say(texts::kStartRefusedEnding, MessageKind::Error);
    return;
  }
  if (running_) {
    say(texts::kAlreadyStarted, MessageKind::Error);
    return;
  }
  const std::optional<std::wstring> client = client_.findClient();
  if (!client) {
    say(reports::clientMissing(program_.programFolder()), MessageKind::Error);
    return;
  }
  const std::optional<std::wstring> inScript = scripts_.findScript(Script::In);
  if (!inScript) {
    say(reports::inScriptMissing(program_.programFolder()), MessageKind::Error);
    return;
  }
  if (!scripts_.isRegistryScript(*inScript)) {
    say(reports::inScriptBroken(*inScript), MessageKind::Error);
    return;
  }
  relay_ = scripts_.relayAddress(*inScript);
  if (!relay_) {
    say(reports::relayUnusable(*inScript), MessageKind::Error);
    return;
  }
  if (checkable(*relay_) && !checkBeforeLaunch(*relay_)) return;
  if (!launchAndSwitch(*client, *inScript)) return;
  // "On" is said only of the setting as it stands now: another copy's stop
  // may have put the user's back meanwhile.
  if (!relayStillSet()) {
    // The setting is someone else's now: it stays as they left it. The
    // channel kept for an "on" goes with the client, and its tip with it.
    control_.stopWatchingNetwork();
    client_.endLaunchedClient();
    SwitchBack back;
    back.relay = relay_;
    back.leftAlone = true;
    say(reports::settingTakenBack(*client, *relay_, program_.programFolder(), back), MessageKind::Error);
    return;
  }
  running_ = true;
  // Before the box: a client that ends while it is open is noticed too, and
  // Tor's news of its network reaches the tip.
  client_.watchClient();
  control_.watchNetwork();
  if (checkable(*relay_)) {
    say(texts::kStarted, MessageKind::Information);
  } else {
    say(reports::relayElsewhere(*relay_), MessageKind::Information);
  }
}

bool Controller::relayStillSet() {
  SettingsLock lock(setting_, *relay_);
  return lock.access() != SettingsAccess::Busy && setting_.proxyPointsAt(*relay_);
}

// Asks whether the relay's port answers; false when a stop took over meanwhile.
bool Controller::portAnswers(const RelayAddress& relay, bool& answers) {
  answers = port_.portAnswers(relay);
  return !startOvertaken_;
}

// False when the start must not go on; it has said why, or a stop took over.
bool Controller::checkBeforeLaunch(const RelayAddress& relay) {
  bool answers = false;
  if (!portAnswers(relay, answers)) return false;
  if (!answers) return true;
  const PortHolder holder = port_.portHolder(relay);
  const bool clientRunning = holder == PortHolder::Unknown && client_.leftoverClientRunning();
  if (decideBeforeLaunch(answers, holder, clientRunning) == BeforeLaunch::EndLeftoverClient) {
    client_.endLeftoverClients();
    client_.awaitClientsGone();
    if (startOvertaken_) return false;
    // Still answering once every client is gone: the port is another program's.
    answers = port_.portStillAnswers(relay);
    if (startOvertaken_) return false;
    if (!answers) return true;
  }
  say(reports::portHeld(relay), MessageKind::Error);
  return false;
}

// A start that failed once switched: the client ends with all it started,
// the switch is undone, and the words say where the browser then stands.
template <typename Words>
bool Controller::undoStart(Words words) {
  client_.endLaunchedClient();
  const SwitchBack back = switchBack(relay_);
  std::wstring text = words(program_.programFolder(), back);
  // A stop that came meanwhile has said its own.
  if (!startOvertaken_) say(std::move(text), MessageKind::Error);
  return false;
}

// The client ended before the relay answered. Ended as Tor does on a
// configuration it refuses, Tor is asked what it refused.
std::wstring Controller::clientEndedWords(const std::wstring& client, std::uint32_t exitCode,
                                          const std::optional<RelayAddress>& relay, std::wstring_view folder,
                                          const SwitchBack& back) {
  if (exitCode == kTorConfigFailedExit) {
    if (const std::optional<TorrcRefusal> refusal = torrcRefusal(client_.checkLaunchedConfig())) {
      return reports::torrcRefused(*refusal, exitCode, folder, back);
    }
  }
  return reports::clientEnded(client, exitCode, relay, folder, back);
}

// Launch, switch, check: true when the relay is on. Every failure has been
// reported, and the switch undone, when it returns false.
bool Controller::launchAndSwitch(const std::wstring& client, const std::wstring& inScript) {
  if (!switchSteps(client, inScript)) return false;
  if (checkable(*relay_)) return waitForRelay(client);

  const ClientStatus status = client_.clientStatus();
  if (status.running) return true;
  return undoStart([&](std::wstring_view folder, const SwitchBack& back) {
    return clientEndedWords(client, status.exitCode, std::nullopt, folder, back);
  });
}

// With the settings locked among copies: launch, keep the user's setting,
// import in.reg and confirm that it points at the relay. On failure the
// switch is undone and the words say why (none when a stop took over).
bool Controller::switchSteps(const std::wstring& client, const std::wstring& inScript) {
  SettingsLock lock(setting_, *relay_);
  if (startOvertaken_) return false;
  if (lock.access() == SettingsAccess::Busy) {
    say(reports::settingsBusy(), MessageKind::Error);
    return false;
  }
  if (lock.access() == SettingsAccess::Unrecovered) {
    say(reports::cannotSave(), MessageKind::Error);
    return false;
  }
  const LaunchResult launch = client_.launchClient(client, *relay_);
  if (!launch.started) {
    say(launch.unreadableFolder.empty() ? reports::clientDidNotRun(client, launch.error)
                                        : reports::folderUnreadable(launch.unreadableFolder),
        MessageKind::Error);
    return false;
  }
  if (setting_.saveUserSettings(*relay_) == SaveResult::Failed) {
    client_.endLaunchedClient();
    say(reports::cannotSave(), MessageKind::Error);
    return false;
  }

  ImportResult import = scripts_.importScript(inScript);
  if (startOvertaken_) {
    // A stop ran while we waited: it ended the client, put the settings back
    // and said so.
    client_.releaseClient();
    return false;
  }
  if (import.ok()) setting_.settleRelaySetting();
  if (import.ok() && !setting_.proxyPointsAt(*relay_)) import.status = ImportResult::Status::NoEffect;
  if (!import.ok()) {
    client_.endLaunchedClient();
    const SwitchBack back = switchBack(relay_);
    say(reports::inImportFailed(inScript, import, program_.programFolder(), back), MessageKind::Error);
    return false;
  }
  setting_.announceSettingsChanged();
  return true;
}

// The relay is on only once its port answers as SOCKS5 does, from the client.
bool Controller::waitForRelay(const std::wstring& client) {
  const RelayWait wait = port_.waitForRelay(*relay_);
  if (startOvertaken_ || wait.outcome == RelayWait::Outcome::Abandoned) {
    client_.releaseClient();
    return false;
  }
  if (wait.outcome == RelayWait::Outcome::Answered) return followBootstrap(client);
  return undoStart([&](std::wstring_view folder, const SwitchBack& back) {
    switch (wait.outcome) {
      case RelayWait::Outcome::TimedOut:
        return reports::relayNotAnswering(client, *relay_, folder, back);
      case RelayWait::Outcome::ForeignAnswered:
        return reports::portTaken(client, *relay_, folder, back);
      default:
        return clientEndedWords(client, wait.exitCode, relay_, folder, back);
    }
  });
}

// Tor carries nothing before its bootstrap is done: the relay is on at 100 %.
// Meanwhile the browser already points at the relay, so nothing goes around it.
bool Controller::followBootstrap(const std::wstring& client) {
  // With Tor's bundle beside the client, a blocked way gives way to its bridges.
  std::optional<WayPlan> ways;
  if (std::optional<BundleOffer> offer = ways_.bundleBeside(client)) ways.emplace(std::move(*offer), ways_.rememberedWay());
  const BootstrapWait wait = control_.awaitBootstrap(*relay_, std::move(ways));
  if (startOvertaken_ || wait.outcome == BootstrapWait::Outcome::Abandoned) {
    control_.stopWatchingNetwork();
    client_.releaseClient();
    return false;
  }
  // No control channel, no guess: the SOCKS greeting was today's rule, and stays it.
  if (wait.outcome == BootstrapWait::Outcome::Done || wait.outcome == BootstrapWait::Outcome::NoControl) {
    if (wait.wayIn) ways_.rememberWay(*wait.wayIn);
    return true;
  }
  return undoStart([&](std::wstring_view folder, const SwitchBack& back) {
    switch (wait.outcome) {
      case BootstrapWait::Outcome::Stalled:
        if (!wait.waysTried.empty()) return reports::everyWayFailed(wait.waysTried, wait.windowsBefore8, folder, back);
        return reports::bootstrapStalled(wait.watch, folder, back);
      case BootstrapWait::Outcome::ControlLost:
        return reports::controlLost(client, wait.watch.latest(), folder, back);
      case BootstrapWait::Outcome::ControlSilent:
        return reports::controlSilent(client, folder, back);
      case BootstrapWait::Outcome::Unproven:
        return reports::controlUnproven(client, folder, back);
      case BootstrapWait::Outcome::ListensElsewhere:
        return reports::portTaken(client, *relay_, folder, back);
      default:
        return reports::clientEndedWhileConnecting(client, wait.exitCode, wait.watch.latest(), folder, back);
    }
  });
}

std::optional<RelayAddress> Controller::relayOfInScript() {
  const std::optional<std::wstring> inScript = scripts_.findScript(Script::In);
  return inScript ? scripts_.relayAddress(*inScript) : std::nullopt;
}

// The stop's way back: out.reg, then the user's own values over it, then a
// look at where the browser's setting stands; the settings are left alone
// when they are no longer the relay's (the user's own since, or put back by
// another stop). Counts as a stop under way, so that a stop asked for
// meanwhile does not run twice.
SwitchBack Controller::switchBack(const std::optional<RelayAddress>& relay) {
  const BusyScope stopping(busy_, Busy::Stopping);
  switchBackFinished_ = false;
  SwitchBack back;
  back.relay = relay;
  const RelayAddress& known = relay ? *relay : kShippedRelay;
  {
    SettingsLock lock(setting_, known);
    if (lock.access() == SettingsAccess::Busy) {
      back.settingsBusy = true;
    } else if (!setting_.relaySettingInPlace(known)) {
      setting_.forgetRelaySetting();
      back.leftAlone = true;
    } else {
      setting_.noteSwitchBack(known);
      const std::optional<std::wstring> outScript = scripts_.findScript(Script::Out);
      back.outScriptFound = outScript.has_value();
      if (outScript) {
        back.outImport = scripts_.isRegistryScript(*outScript) ? scripts_.importScript(*outScript)
                                                            : ImportResult{ImportResult::Status::NotAScript, 0};
      }
      if (switchBackFinished_) {
        back.restore = finishedRestore_;
      } else {
        back.restore = setting_.restoreUserSettings();
        setting_.announceSettingsChanged();
      }
    }
  }
  back.stillOnRelay = relay && setting_.proxyPointsAt(*relay);
  return back;
}

// Asked for during a switch back's import: the rest of it, done now.
void Controller::finishSwitchBackUnderWay() {
  if (switchBackFinished_) return;
  scripts_.finishImportInFlight();
  finishedRestore_ = setting_.restoreUserSettings();
  setting_.announceSettingsChanged();
  switchBackFinished_ = true;
}

void Controller::stop(Report report) {
  if (busy_ == Busy::Stopping) {
    finishSwitchBackUnderWay();
    return;
  }
  // A start this stop has taken over already: its stop is done.
  if (busy_ == Busy::Starting && startOvertaken_) return;
  const bool overtaking = busy_ == Busy::Starting;
  if (overtaking) {
    // The start still holds its client, its channel and the settings while it
    // unwinds: its waits are only abandoned, and the sweep ends the client.
    startOvertaken_ = true;
    port_.abandonRelayWait();
    control_.abandonBootstrap();
    scripts_.finishImportInFlight();
  } else {
    control_.stopWatchingNetwork();
  }
  SweepResult sweep;
  SwitchBack back;
  {
    const BusyScope stopping(busy_, Busy::Stopping);
    sweep = client_.endClientProcesses();
    // Once swept: what the client started goes with it. An overtaken start
    // lets go of its client itself as it unwinds.
    if (!overtaking) client_.releaseClient();
    running_ = false;
    back = switchBack(relayOfInScript());
  }

  if (report == Report::Quiet) return;
  std::wstring trouble = reports::stopTrouble(sweep, program_.programFolder(), back);
  const MessageKind kind = trouble.empty() ? MessageKind::Information : MessageKind::Error;
  if (trouble.empty()) trouble = texts::kStopped;
  // Over a start, the box waits until that start has let go of the settings.
  if (overtaking) {
    say(std::move(trouble), kind);
  } else {
    reporter_.report(trouble, kind);
  }
}

void Controller::clientEnded() {
  const ClientStatus status = client_.clientStatus();
  client_.releaseClient();
  if (!running_ || busy_ != Busy::No) return;
  control_.stopWatchingNetwork();
  running_ = false;
  // Read, not assumed: another copy's stop may have put the settings back.
  const bool stillOnRelay = relay_ && setting_.proxyPointsAt(*relay_);
  reporter_.report(reports::clientEndedWhileOn(status.exitCode, stillOnRelay ? relay_ : std::nullopt),
                   MessageKind::Error);
}

}  // namespace relay
