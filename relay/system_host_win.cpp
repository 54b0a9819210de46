#include "relay/system_host_win.h"

#include "relay/per_connection_win.h"
#include "relay/process_sweep.h"
#include "relay/registry_script.h"
#include "relay/settings_notice_win.h"
#include "relay/toolhelp_win.h"

namespace relay {
namespace {

constexpr DWORD kImportTimeoutMs = 15000;
constexpr UINT kEndedExitCode = 0;

}  // namespace

std::wstring SystemHost::programFolder() { return programPlace().folder; }

std::optional<std::wstring> SystemHost::findClient() { return relay::findClient(programPlace(), files_); }

std::optional<std::wstring> SystemHost::findScript(Script script) {
  return relay::findScript(programPlace(), script == Script::In ? L"in.reg" : L"out.reg", files_);
}

bool SystemHost::isRegistryScript(const std::wstring& path) {
  win::KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  std::uint8_t head[kScriptHeadBytes];
  DWORD got = 0;
  return ReadFile(file.get(), head, sizeof head, &got, nullptr) && looksLikeRegistryScript(head, got);
}

LaunchResult SystemHost::launchClient(const std::wstring& path) { return relay::launchClient(path, client_); }

ClientStatus SystemHost::clientStatus() { return relay::clientStatus(client_); }

void SystemHost::endLaunchedClient() {
  if (client_.valid()) TerminateProcess(client_.get(), kEndedExitCode);
  client_.reset();
}

void SystemHost::releaseClient() { client_.reset(); }

ImportResult SystemHost::importScript(const std::wstring& path) {
  DWORD error = 0;
  const win::KernelHandle tool = startImport(path, error);
  if (!tool.valid()) return {ImportResult::Status::NotRun, error};
  importInFlight_ = tool.get();
  const bool finished = window_.waitFor(tool.get(), kImportTimeoutMs);
  importInFlight_ = nullptr;
  return importOutcome(tool, finished);
}

void SystemHost::finishImportInFlight() {
  if (importInFlight_ == nullptr) return;
  // One that does not finish in time must not land after the imports to come.
  if (!window_.waitFor(importInFlight_, kImportTimeoutMs)) TerminateProcess(importInFlight_, 1);
}

// As WinINet sees it, where it can tell.
bool SystemHost::proxySwitchedOn() {
  WinInetConnections connections;
  bool on = false;
  return connectionSwitchedOn(connections, on) ? on : relay::proxySwitchedOn(settings_);
}

void SystemHost::settleRelaySetting() {
  WinInetConnections connections;
  followPlainValues(settings_, connections, proxyEnabled(settings_));
  relay::recordRelaySetting(settings_);
}

bool SystemHost::relaySettingInPlace() { return relay::relaySettingInPlace(settings_); }

void SystemHost::forgetRelaySetting() { relay::forgetRelaySetting(settings_); }

SweepResult SystemHost::endClientProcesses() {
  ToolHelpProcessList processes;
  return relay::endClientProcesses(processes, GetCurrentProcessId());
}

SaveResult SystemHost::saveUserSettings() {
  const SaveResult saved = relay::saveUserSettings(settings_);
  if (saved != SaveResult::Saved) return saved;
  WinInetConnections connections;
  if (saveConnections(settings_, connections)) return saved;
  relay::forgetRelaySetting(settings_);
  return SaveResult::Failed;
}

// Each connection's own setting first, then the plain values over it, exactly.
// A copy without the connections' (an older version's) has them follow the
// plain values, as also where nothing was kept and out.reg alone switched off.
RestoreResult SystemHost::restoreUserSettings() {
  WinInetConnections connections;
  const RestoreResult own = restoreConnections(settings_, connections);
  if (own == RestoreResult::Failed) return own;
  const RestoreResult plain = relay::restoreUserSettings(settings_);
  if (own == RestoreResult::NothingSaved && plain != RestoreResult::Failed) {
    followPlainValues(settings_, connections, false);
  }
  return plain;
}

void SystemHost::announceSettingsChanged() { announceInternetSettingsChanged(); }

void SystemHost::showMessage(std::wstring_view text, MessageKind kind) { window_.report(text, kind); }

}  // namespace relay
