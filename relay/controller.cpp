#include "relay/controller.h"

#include "relay/before_launch.h"
#include "relay/reports.h"
#include "resources/texts.h"

namespace relay {
namespace {

// Only a relay on this machine can be told apart from another program.
bool checkable(const RelayAddress& relay) { return loopbackKind(relay.host) != Loopback::No; }

// The settings, locked among copies for as long as it lives.
class SettingsLock {
 public:
  SettingsLock(Host& host, const RelayAddress& relay) : host_(host), access_(host.lockSettings(relay)) {}
  ~SettingsLock() {
    if (access_ != SettingsAccess::Busy) host_.unlockSettings();
  }
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;
  SettingsAccess access() const { return access_; }

 private:
  Host& host_;
  SettingsAccess access_;
};

}  // namespace

void Controller::start() {
  if (busy_ != Busy::No) return;
  if (host_.programEnding()) {
    reporter_.report(texts::kStartRefusedEnding, MessageKind::Error);
    return;
  }
  if (running_) {
    reporter_.report(texts::kAlreadyStarted, MessageKind::Error);
    return;
  }
  const std::optional<std::wstring> client = host_.findClient();
  if (!client) {
    reporter_.report(reports::clientMissing(host_.programFolder()), MessageKind::Error);
    return;
  }
  const std::optional<std::wstring> inScript = host_.findScript(Script::In);
  if (!inScript) {
    reporter_.report(reports::inScriptMissing(host_.programFolder()), MessageKind::Error);
    return;
  }
  if (!host_.isRegistryScript(*inScript)) {
    reporter_.report(reports::inScriptBroken(*inScript), MessageKind::Error);
    return;
  }
  relay_ = host_.relayAddress(*inScript);
  if (!relay_) {
    reporter_.report(reports::relayUnusable(*inScript), MessageKind::Error);
    return;
  }
  startOvertaken_ = false;
  if (checkable(*relay_) && !checkBeforeLaunch(*relay_)) return;
  if (!startSteps(*client, *inScript)) return;
  running_ = true;
  // Before the box: a client that ends while it is open is noticed too.
  host_.watchClient();
  if (checkable(*relay_)) {
    reporter_.report(texts::kStarted, MessageKind::Information);
  } else {
    reporter_.report(reports::relayElsewhere(*relay_), MessageKind::Information);
  }
}

// Asks whether the relay's port answers; false when a stop took over meanwhile.
bool Controller::portAnswers(const RelayAddress& relay, bool& answers) {
  busy_ = Busy::Starting;
  answers = host_.portAnswers(relay);
  busy_ = Busy::No;
  return !startOvertaken_;
}

// False when the start must not go on; it has said why, or a stop took over.
bool Controller::checkBeforeLaunch(const RelayAddress& relay) {
  bool answers = false;
  if (!portAnswers(relay, answers)) return false;
  if (!answers) return true;
  const PortHolder holder = host_.portHolder(relay);
  const bool clientRunning = holder == PortHolder::Unknown && host_.clientProcessRunning();
  if (decideBeforeLaunch(answers, holder, clientRunning) == BeforeLaunch::EndLeftoverClient) {
    host_.endClientProcesses();
    busy_ = Busy::Starting;
    host_.awaitClientsGone();
    busy_ = Busy::No;
    if (startOvertaken_) return false;
    // Still answering once every client is gone: the port is another program's.
    if (!portAnswers(relay, answers)) return false;
    if (!answers) return true;
  }
  reporter_.report(reports::portHeld(relay), MessageKind::Error);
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

  const ClientStatus status = host_.clientStatus();
  if (!status.running) {
    host_.endLaunchedClient();
    const SwitchBack back = switchBack(relay_);
    reporter_.report(reports::clientEnded(client, status.exitCode, std::nullopt, host_.programFolder(), back),
                      MessageKind::Error);
    return false;
  }
  return true;
}

// With the settings locked among copies: launch, keep the user's setting,
// import in.reg and confirm that it points at the relay. On failure the
// switch is undone and `failure` says why (empty when a stop took over).
bool Controller::switchSteps(const std::wstring& client, const std::wstring& inScript, std::wstring& failure) {
  busy_ = Busy::Starting;
  SettingsLock lock(host_, *relay_);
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
  const LaunchResult launch = host_.launchClient(client);
  if (!launch.started) {
    failure = reports::clientDidNotRun(client, launch.error);
    return false;
  }
  if (host_.saveUserSettings(*relay_) == SaveResult::Failed) {
    host_.endLaunchedClient();
    failure = reports::cannotSave();
    return false;
  }

  busy_ = Busy::Starting;
  ImportResult import = host_.importScript(inScript);
  busy_ = Busy::No;
  if (startOvertaken_) {
    // A stop ran while we waited: it ended the client, put the settings back
    // and said so.
    host_.releaseClient();
    return false;
  }
  if (import.ok()) host_.settleRelaySetting();
  if (import.ok() && !host_.proxyPointsAt(*relay_)) import.status = ImportResult::Status::NoEffect;
  if (!import.ok()) {
    host_.endLaunchedClient();
    const SwitchBack back = switchBack(relay_);
    failure = reports::inImportFailed(inScript, import, host_.programFolder(), back);
    return false;
  }
  host_.announceSettingsChanged();
  return true;
}

// The relay is on only once its port answers as SOCKS5 does, from the client.
bool Controller::waitForRelay(const std::wstring& client) {
  busy_ = Busy::Starting;
  const RelayWait wait = host_.waitForRelay(*relay_);
  busy_ = Busy::No;
  if (startOvertaken_ || wait.outcome == RelayWait::Outcome::Abandoned) {
    host_.releaseClient();
    return false;
  }
  if (wait.outcome == RelayWait::Outcome::Answered) return true;
  // Whatever the client started goes with it.
  host_.endLaunchedClient();
  const SwitchBack back = switchBack(relay_);
  const std::wstring folder = host_.programFolder();
  std::wstring text;
  switch (wait.outcome) {
    case RelayWait::Outcome::TimedOut:
      text = reports::relayNotAnswering(client, *relay_, folder, back);
      break;
    case RelayWait::Outcome::ForeignAnswered:
      text = reports::portTaken(client, *relay_, folder, back);
      break;
    default:
      text = reports::clientEnded(client, wait.exitCode, relay_, folder, back);
      break;
  }
  reporter_.report(text, MessageKind::Error);
  return false;
}

std::optional<RelayAddress> Controller::relayOfInScript() {
  const std::optional<std::wstring> inScript = host_.findScript(Script::In);
  return inScript ? host_.relayAddress(*inScript) : std::nullopt;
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
    SettingsLock lock(host_, known);
    if (lock.access() == SettingsAccess::Busy) {
      back.settingsBusy = true;
    } else if (!host_.relaySettingInPlace(known)) {
      host_.forgetRelaySetting();
      back.leftAlone = true;
    } else {
      host_.noteSwitchBack(known);
      const std::optional<std::wstring> outScript = host_.findScript(Script::Out);
      back.outScriptFound = outScript.has_value();
      if (outScript) {
        back.outImport = host_.isRegistryScript(*outScript) ? host_.importScript(*outScript)
                                                            : ImportResult{ImportResult::Status::NotAScript, 0};
      }
      if (switchBackFinished_) {
        back.restore = finishedRestore_;
      } else {
        back.restore = host_.restoreUserSettings();
        host_.announceSettingsChanged();
      }
    }
  }
  back.stillOnRelay = relay && host_.proxyPointsAt(*relay);
  busy_ = Busy::No;
  return back;
}

// Asked for during a switch back's import: the rest of it, done now.
void Controller::finishSwitchBackUnderWay() {
  if (switchBackFinished_) return;
  host_.finishImportInFlight();
  finishedRestore_ = host_.restoreUserSettings();
  host_.announceSettingsChanged();
  switchBackFinished_ = true;
}

void Controller::stop(Report report) {
  if (busy_ == Busy::Stopping) {
    finishSwitchBackUnderWay();
    return;
  }
  if (busy_ == Busy::Starting) {
    // The start still holds its client while it unwinds; the sweep ends it.
    startOvertaken_ = true;
    host_.abandonRelayWait();
    host_.finishImportInFlight();
  } else {
    host_.releaseClient();
  }
  busy_ = Busy::Stopping;
  const SweepResult sweep = host_.endClientProcesses();
  running_ = false;
  const SwitchBack back = switchBack(relayOfInScript());

  if (report == Report::Quiet) return;
  const std::wstring trouble = reports::stopTrouble(sweep, host_.programFolder(), back);
  if (trouble.empty()) {
    reporter_.report(texts::kStopped, MessageKind::Information);
  } else {
    reporter_.report(trouble, MessageKind::Error);
  }
}

void Controller::clientEnded() {
  const ClientStatus status = host_.clientStatus();
  host_.releaseClient();
  if (!running_ || busy_ != Busy::No) return;
  running_ = false;
  // Read, not assumed: another copy's stop may have put the settings back.
  const bool stillOnRelay = relay_ && host_.proxyPointsAt(*relay_);
  reporter_.report(reports::clientEndedWhileOn(status.exitCode, stillOnRelay ? relay_ : std::nullopt),
                   MessageKind::Error);
}

}  // namespace relay
