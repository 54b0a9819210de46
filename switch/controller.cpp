#include "switch/controller.h"

#include "browser/proxy_server.h"
#include "switch/before_launch.h"
#include "switch/reports.h"
#include "resources/texts.h"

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

void Controller::start() {
  if (busy_ != Busy::No) return;
  if (program_.programEnding()) {
    reporter_.report(texts::kStartRefusedEnding, MessageKind::Error);
    return;
  }
  if (running_) {
    reporter_.report(texts::kAlreadyStarted, MessageKind::Error);
    return;
  }
  const std::optional<std::wstring> client = client_.findClient();
  if (!client) {
    reporter_.report(reports::clientMissing(program_.programFolder()), MessageKind::Error);
    return;
  }
  const std::optional<std::wstring> inScript = scripts_.findScript(Script::In);
  if (!inScript) {
    reporter_.report(reports::inScriptMissing(program_.programFolder()), MessageKind::Error);
    return;
  }
  if (!scripts_.isRegistryScript(*inScript)) {
    reporter_.report(reports::inScriptBroken(*inScript), MessageKind::Error);
    return;
  }
  relay_ = scripts_.relayAddress(*inScript);
  if (!relay_) {
    reporter_.report(reports::relayUnusable(*inScript), MessageKind::Error);
    return;
  }
  startOvertaken_ = false;
  if (checkable(*relay_) && !checkBeforeLaunch(*relay_)) return;
  if (!startSteps(*client, *inScript)) return;
  running_ = true;
  // Before the box: a client that ends while it is open is noticed too, and
  // Tor's news of its network reaches the tip.
  client_.watchClient();
  control_.watchNetwork();
  if (checkable(*relay_)) {
    reporter_.report(texts::kStarted, MessageKind::Information);
  } else {
    reporter_.report(reports::relayElsewhere(*relay_), MessageKind::Information);
  }
}

// Asks whether the relay's port answers; false when a stop took over meanwhile.
bool Controller::portAnswers(const RelayAddress& relay, bool& answers) {
  busy_ = Busy::Starting;
  answers = port_.portAnswers(relay);
  busy_ = Busy::No;
  return !startOvertaken_;
}

// False when the start must not go on; it has said why, or a stop took over.
bool Controller::checkBeforeLaunch(const RelayAddress& relay) {
  bool answers = false;
  if (!portAnswers(relay, answers)) return false;
  if (!answers) return true;
  const PortHolder holder = port_.portHolder(relay);
  const bool clientRunning = holder == PortHolder::Unknown && client_.clientProcessRunning();
  if (decideBeforeLaunch(answers, holder, clientRunning) == BeforeLaunch::EndLeftoverClient) {
    client_.endClientProcesses();
    busy_ = Busy::Starting;
    client_.awaitClientsGone();
    busy_ = Busy::No;
    if (startOvertaken_) return false;
    // Still answering once every client is gone: the port is another program's.
    busy_ = Busy::Starting;
    answers = port_.portStillAnswers(relay);
    busy_ = Busy::No;
    if (startOvertaken_) return false;
    if (!answers) return true;
  }
  reporter_.report(reports::portHeld(relay), MessageKind::Error);
  return false;
}

// A start that failed once switched: the client ends with all it started,
// the switch is undone, and the words say where the browser then stands.
template <typename Words>
bool Controller::undoStart(Words words) {
  client_.endLaunchedClient();
  const SwitchBack back = switchBack(relay_);
  reporter_.report(words(program_.programFolder(), back), MessageKind::Error);
  return false;
}

// Launch, switch, check: true when the relay is on. Every failure has been
// reported, and the switch undone, when it returns false.
bool Controller::startSteps(const std::wstring& client, const std::wstring& inScript) {
  std::wstring failure;
  if (!switchSteps(client, inScript, failure)) {
    // Said only once the settings are free again: a box can stay open long.
    if (!failure.empty()) reporter_.report(failure, MessageKind::Error);
    return false;
  }
  if (checkable(*relay_)) return waitForRelay(client);

  const ClientStatus status = client_.clientStatus();
  if (status.running) return true;
  return undoStart([&](std::wstring_view folder, const SwitchBack& back) {
    return reports::clientEnded(client, status.exitCode, std::nullopt, folder, back);
  });
}

// With the settings locked among copies: launch, keep the user's setting,
// import in.reg and confirm that it points at the relay. On failure the
// switch is undone and `failure` says why (empty when a stop took over).
bool Controller::switchSteps(const std::wstring& client, const std::wstring& inScript, std::wstring& failure) {
  busy_ = Busy::Starting;
  SettingsLock lock(setting_, *relay_);
  busy_ = Busy::No;
  if (startOvertaken_) return false;
  if (lock.access() == SettingsAccess::Busy) {
    failure = reports::settingsBusy();
    return false;
  }
  if (lock.access() == SettingsAccess::Unrecovered) {
    failure = reports::cannotSave();
    return false;
  }
  const LaunchResult launch = client_.launchClient(client, *relay_);
  if (!launch.started) {
    failure = reports::clientDidNotRun(client, launch.error);
    return false;
  }
  if (setting_.saveUserSettings(*relay_) == SaveResult::Failed) {
    client_.endLaunchedClient();
    failure = reports::cannotSave();
    return false;
  }

  busy_ = Busy::Starting;
  ImportResult import = scripts_.importScript(inScript);
  busy_ = Busy::No;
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
    failure = reports::inImportFailed(inScript, import, program_.programFolder(), back);
    return false;
  }
  setting_.announceSettingsChanged();
  return true;
}

// The relay is on only once its port answers as SOCKS5 does, from the client.
bool Controller::waitForRelay(const std::wstring& client) {
  busy_ = Busy::Starting;
  const RelayWait wait = port_.waitForRelay(*relay_);
  busy_ = Busy::No;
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
        return reports::clientEnded(client, wait.exitCode, relay_, folder, back);
    }
  });
}

// Tor carries nothing before its bootstrap is done: the relay is on at 100 %.
// Meanwhile the browser already points at the relay, so nothing goes around it.
bool Controller::followBootstrap(const std::wstring& client) {
  busy_ = Busy::Starting;
  const BootstrapWait wait = control_.awaitBootstrap(*relay_);
  busy_ = Busy::No;
  if (startOvertaken_ || wait.outcome == BootstrapWait::Outcome::Abandoned) {
    client_.releaseClient();
    return false;
  }
  // No control channel, no guess: the SOCKS greeting was today's rule, and stays it.
  if (wait.outcome == BootstrapWait::Outcome::Done || wait.outcome == BootstrapWait::Outcome::NoControl) return true;
  return undoStart([&](std::wstring_view folder, const SwitchBack& back) {
    switch (wait.outcome) {
      case BootstrapWait::Outcome::Stalled:
        return reports::bootstrapStalled(wait.watch, folder, back);
      case BootstrapWait::Outcome::ControlLost:
        return reports::controlLost(client, wait.watch.latest(), folder, back);
      case BootstrapWait::Outcome::ListensElsewhere:
        return reports::portTaken(client, *relay_, folder, back);
      default:
        return reports::clientEnded(client, wait.exitCode, relay_, folder, back);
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
  busy_ = Busy::Stopping;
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
  busy_ = Busy::No;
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
  control_.stopWatchingNetwork();
  if (busy_ == Busy::Starting) {
    // The start still holds its client while it unwinds; the sweep ends it.
    startOvertaken_ = true;
    port_.abandonRelayWait();
    control_.abandonBootstrap();
    scripts_.finishImportInFlight();
  } else {
    client_.releaseClient();
  }
  busy_ = Busy::Stopping;
  const SweepResult sweep = client_.endClientProcesses();
  running_ = false;
  const SwitchBack back = switchBack(relayOfInScript());

  if (report == Report::Quiet) return;
  const std::wstring trouble = reports::stopTrouble(sweep, program_.programFolder(), back);
  if (trouble.empty()) {
    reporter_.report(texts::kStopped, MessageKind::Information);
  } else {
    reporter_.report(trouble, MessageKind::Error);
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
