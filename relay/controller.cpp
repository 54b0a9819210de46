#include "relay/controller.h"

#include "relay/reports.h"
#include "resources/texts.h"

namespace relay {

void Controller::start() {
  if (busy_ != Busy::No) return;
  if (flag_ != 0) {
    host_.showMessage(texts::kAlreadyStarted, MessageKind::Error);
    return;
  }
  const std::optional<std::wstring> client = host_.findClient();
  if (!client) {
    host_.showMessage(reports::clientMissing(host_.programFolder()), MessageKind::Error);
    return;
  }
  const std::optional<std::wstring> inScript = host_.findScript(Script::In);
  if (!inScript) {
    host_.showMessage(reports::inScriptMissing(host_.programFolder()), MessageKind::Error);
    return;
  }
  if (!host_.isRegistryScript(*inScript)) {
    host_.showMessage(reports::inScriptBroken(*inScript), MessageKind::Error);
    return;
  }
  if (!startSteps(*client, *inScript)) return;
  flag_ = 1;
  host_.showMessage(texts::kStarted, MessageKind::Information);
}

// Launch, keep the user's settings, import, check: true when the relay is on.
// Every failure has been reported, and the switch undone, when it returns false.
bool Controller::startSteps(const std::wstring& client, const std::wstring& inScript) {
  const LaunchResult launch = host_.launchClient(client);
  if (!launch.started) {
    host_.showMessage(reports::clientDidNotRun(client, launch.error), MessageKind::Error);
    return false;
  }
  if (host_.saveUserSettings() == SaveResult::Failed) {
    host_.endLaunchedClient();
    host_.showMessage(reports::cannotSave(), MessageKind::Error);
    return false;
  }

  busy_ = Busy::Starting;
  startOvertaken_ = false;
  ImportResult import = host_.importScript(inScript);
  busy_ = Busy::No;
  if (startOvertaken_) {
    // A stop ran while we waited: it ended the client, put the settings back
    // and said so.
    host_.releaseClient();
    return false;
  }
  if (import.ok()) host_.settleRelaySetting();
  if (import.ok() && !host_.proxySwitchedOn()) import.status = ImportResult::Status::NoEffect;
  if (!import.ok()) {
    host_.endLaunchedClient();
    const SwitchBack back = switchBack();
    host_.showMessage(reports::inImportFailed(inScript, import, host_.programFolder(), back), MessageKind::Error);
    return false;
  }
  host_.announceSettingsChanged();

  const ClientStatus status = host_.clientStatus();
  if (!status.running) {
    host_.releaseClient();
    const SwitchBack back = switchBack();
    host_.showMessage(reports::clientEnded(client, status.exitCode, host_.programFolder(), back),
                      MessageKind::Error);
    return false;
  }
  host_.releaseClient();
  return true;
}

// The stop's way back: out.reg, then the user's own values over it; nothing
// when the settings are no longer the relay's (the user's own since, or put
// back by another stop). Counts as a stop under way, so that a stop asked for
// meanwhile does not run twice.
SwitchBack Controller::switchBack() {
  busy_ = Busy::Stopping;
  SwitchBack back;
  if (!host_.relaySettingInPlace()) {
    host_.forgetRelaySetting();
    back.leftAlone = true;
    busy_ = Busy::No;
    return back;
  }
  const std::optional<std::wstring> outScript = host_.findScript(Script::Out);
  back.outScriptFound = outScript.has_value();
  if (outScript) {
    back.outImport = host_.isRegistryScript(*outScript) ? host_.importScript(*outScript)
                                                        : ImportResult{ImportResult::Status::NotAScript, 0};
  }
  back.restore = host_.restoreUserSettings();
  host_.announceSettingsChanged();
  busy_ = Busy::No;
  return back;
}

void Controller::stop(Report report) {
  if (busy_ == Busy::Stopping) return;
  if (busy_ == Busy::Starting) {
    startOvertaken_ = true;
    host_.finishImportInFlight();
  }
  busy_ = Busy::Stopping;
  const SweepResult sweep = host_.endClientProcesses();
  flag_ = 0;
  const SwitchBack back = switchBack();

  if (report == Report::Quiet) return;
  const std::wstring trouble = reports::stopTrouble(sweep, host_.programFolder(), back);
  if (trouble.empty()) {
    host_.showMessage(texts::kStopped, MessageKind::Information);
  } else {
    host_.showMessage(trouble, MessageKind::Error);
  }
}

}  // namespace relay
