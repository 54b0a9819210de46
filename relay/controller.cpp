#include "relay/controller.h"

#include "relay/before_launch.h"
#include "relay/reports.h"
#include "resources/texts.h"

namespace relay {
namespace {

// Only a relay on this machine can be told apart from another program.
bool checkable(const std::optional<RelayAddress>& relay) {
  return relay && loopbackKind(relay->host) != Loopback::No;
}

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
  startOvertaken_ = false;
  if (!checkBeforeLaunch(relay_)) return;
  if (!startSteps(*client, *inScript)) return;
  running_ = true;
  // Before the box: a client that ends while it is open is noticed too.
  host_.watchClient();
  reporter_.report(texts::kStarted, MessageKind::Information);
}

// False when the start must not go on; it has said why, or a stop took over.
bool Controller::checkBeforeLaunch(const std::optional<RelayAddress>& relay) {
  if (!checkable(relay)) return true;
  busy_ = Busy::Starting;
  const bool answers = host_.portAnswers(*relay);
  busy_ = Busy::No;
  if (startOvertaken_) return false;
  switch (decideBeforeLaunch(answers, answers && host_.clientProcessRunning())) {
    case BeforeLaunch::Launch:
      return true;
    case BeforeLaunch::EndLeftoverClient:
      host_.endClientProcesses();
      busy_ = Busy::Starting;
      host_.awaitClientsGone();
      busy_ = Busy::No;
      return !startOvertaken_;
    case BeforeLaunch::RefusePortHeld:
      reporter_.report(reports::portHeld(*relay), MessageKind::Error);
      return false;
  }
  return false;
}

// Launch, keep the user's settings, import, check: true when the relay is on.
// Every failure has been reported, and the switch undone, when it returns false.
bool Controller::startSteps(const std::wstring& client, const std::wstring& inScript) {
  const LaunchResult launch = host_.launchClient(client);
  if (!launch.started) {
    reporter_.report(reports::clientDidNotRun(client, launch.error), MessageKind::Error);
    return false;
  }
  if (host_.saveUserSettings() == SaveResult::Failed) {
    host_.endLaunchedClient();
    reporter_.report(reports::cannotSave(), MessageKind::Error);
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
  if (import.ok() && !switchedToRelay()) import.status = ImportResult::Status::NoEffect;
  if (!import.ok()) {
    host_.endLaunchedClient();
    const SwitchBack back = switchBack(relay_);
    reporter_.report(reports::inImportFailed(inScript, import, host_.programFolder(), back), MessageKind::Error);
    return false;
  }
  host_.announceSettingsChanged();
  if (checkable(relay_)) return waitForRelay(client);

  const ClientStatus status = host_.clientStatus();
  if (!status.running) {
    host_.releaseClient();
    const SwitchBack back = switchBack(relay_);
    reporter_.report(reports::clientEnded(client, status.exitCode, std::nullopt, host_.programFolder(), back),
                      MessageKind::Error);
    return false;
  }
  return true;
}

// The relay is on only once its port answers as SOCKS5 does.
bool Controller::waitForRelay(const std::wstring& client) {
  busy_ = Busy::Starting;
  const RelayWait wait = host_.waitForRelay(*relay_);
  busy_ = Busy::No;
  if (startOvertaken_ || wait.outcome == RelayWait::Outcome::Abandoned) {
    host_.releaseClient();
    return false;
  }
  if (wait.outcome == RelayWait::Outcome::Answered) return true;
  if (wait.outcome == RelayWait::Outcome::TimedOut) {
    host_.endLaunchedClient();
  } else {
    host_.releaseClient();
  }
  const SwitchBack back = switchBack(relay_);
  const std::wstring text = wait.outcome == RelayWait::Outcome::TimedOut
                                ? reports::relayNotAnswering(client, *relay_, host_.programFolder(), back)
                                : reports::clientEnded(client, wait.exitCode, relay_, host_.programFolder(), back);
  reporter_.report(text, MessageKind::Error);
  return false;
}

// Switched means pointed at the relay, not merely at some proxy.
bool Controller::switchedToRelay() { return relay_ ? host_.proxyPointsAt(*relay_) : host_.proxySwitchedOn(); }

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
  if (!host_.relaySettingInPlace()) {
    host_.forgetRelaySetting();
    back.leftAlone = true;
  } else {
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
