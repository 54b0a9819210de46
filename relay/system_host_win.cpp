#include "relay/system_host_win.h"

#include <algorithm>
#include <vector>

#include "relay/client_presence.h"
#include "relay/hidden_process_win.h"
#include "relay/listener_table_win.h"
#include "relay/per_connection_win.h"
#include "relay/port_probe_win.h"
#include "relay/process_sweep.h"
#include "relay/relay_setting.h"
#include "relay/registry_import_win.h"
#include "relay/registry_script.h"
#include "relay/setting_restore.h"
#include "relay/settings_notice_win.h"
#include "relay/switch_journal.h"
#include "relay/toolhelp_win.h"

namespace relay {
namespace {

constexpr DWORD kImportTimeoutMs = kImportLimitSeconds * 1000;
constexpr UINT kEndedExitCode = 0;
// A real client needs a moment to open its port.
constexpr ULONGLONG kRelayWaitMs = kRelayWaitSeconds * 1000;
// A wait this long shows in the tray's tip.
constexpr ULONGLONG kWaitShownAfterMs = 700;
// While the port is closed a new connection is tried this often.
constexpr ULONGLONG kRetryMs = 20;
// Before the launch: a port that answers does so at once.
constexpr ULONGLONG kPortCheckMs = 500;
// Ended clients are gone within moments; looked at this often.
constexpr ULONGLONG kClientsGoneMs = 3000;
constexpr DWORD kClientsGoneLookMs = 25;
// A script larger than this is no settings script; its relay is not read.
constexpr LONGLONG kScriptSizeLimit = 16 * 1024 * 1024;
// Copies of the program change the settings one at a time (same session:
// the settings are the user's, and a user's copies share a session).
constexpr const wchar_t* kSettingsMutexName = L"Local\\Quenvar.ProxySettings";
constexpr DWORD kSettingsWaitMs = kSettingsWaitSeconds * 1000;

win::KernelHandle openForReading(const std::wstring& path) {
  return win::KernelHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The start of a file, up to `size` bytes; 0 when it cannot be read.
DWORD readHead(const std::wstring& path, std::uint8_t* bytes, DWORD size) {
  const win::KernelHandle file = openForReading(path);
  DWORD got = 0;
  return file.valid() && ReadFile(file.get(), bytes, size, &got, nullptr) ? got : 0;
}

// The whole file; false when it cannot be read or is too large to be a script.
bool readWhole(const std::wstring& path, std::vector<std::uint8_t>& bytes) {
  const win::KernelHandle file = openForReading(path);
  LARGE_INTEGER size{};
  if (!file.valid() || !GetFileSizeEx(file.get(), &size) || size.QuadPart > kScriptSizeLimit) return false;
  bytes.resize(static_cast<std::size_t>(size.QuadPart));
  DWORD got = 0;
  if (!bytes.empty() && !ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) {
    return false;
  }
  bytes.resize(got);
  return true;
}

ULONGLONG remaining(ULONGLONG deadline) {
  const ULONGLONG now = GetTickCount64();
  return now < deadline ? deadline - now : 0;
}

}  // namespace

std::wstring SystemHost::programFolder() { return programPlace().folder; }

std::optional<std::wstring> SystemHost::findClient() { return relay::findClient(programPlace(), files_); }

std::optional<std::wstring> SystemHost::findScript(Script script) {
  return relay::findScript(programPlace(), scriptName(script), files_);
}

bool SystemHost::isRegistryScript(const std::wstring& path) {
  std::uint8_t head[kScriptHeadBytes];
  const DWORD got = readHead(path, head, sizeof head);
  return got > 0 && looksLikeRegistryScript(head, got);
}

LaunchResult SystemHost::launchClient(const std::wstring& path) {
  return relay::launchClient(path, client_, clientJob_);
}

ClientStatus SystemHost::clientStatus() { return relay::clientStatus(client_); }

void SystemHost::endLaunchedClient() {
  window_.watchObject(nullptr);
  if (clientJob_.valid()) TerminateJobObject(clientJob_.get(), kEndedExitCode);
  if (client_.valid()) TerminateProcess(client_.get(), kEndedExitCode);
  client_.reset();
  clientJob_.reset();
}

void SystemHost::releaseClient() {
  window_.watchObject(nullptr);
  client_.reset();
  clientJob_.reset();
}

void SystemHost::watchClient() {
  if (client_.valid()) window_.watchObject(client_.get());
}

ImportResult SystemHost::importScript(const std::wstring& path) {
  DWORD error = 0;
  const win::KernelHandle tool = startImport(path, error);
  if (!tool.valid()) return {ImportResult::Status::NotRun, error};
  importInFlight_ = tool.get();
  HANDLE waited = tool.get();
  const bool finished = window_.waitForAny(&waited, 1, kImportTimeoutMs) == 0;
  importInFlight_ = nullptr;
  return importOutcome(tool, finished);
}

void SystemHost::finishImportInFlight() {
  if (importInFlight_ == nullptr) return;
  // One that does not finish in time must not land after the imports to come.
  if (window_.waitForAny(&importInFlight_, 1, kImportTimeoutMs) != 0) TerminateProcess(importInFlight_, 1);
}

SettingsAccess SystemHost::lockSettings(const RelayAddress& relay) {
  if (settingsLocks_ > 0) {
    ++settingsLocks_;
    return SettingsAccess::Granted;
  }
  if (!settingsMutex_.valid()) settingsMutex_ = win::KernelHandle(CreateMutexW(nullptr, FALSE, kSettingsMutexName));
  // Without the mutex (the name taken by another kind of object) nothing can
  // be waited for; the steps still go on, as they did before copies waited.
  if (settingsMutex_.valid()) {
    HANDLE mutex = settingsMutex_.get();
    if (window_.waitForAny(&mutex, 1, kSettingsWaitMs) != 0) return SettingsAccess::Busy;
  }
  ++settingsLocks_;
  WinInetConnections connections;
  switch (recoverUnfinishedSwitch(settings_, connections, relay)) {
    case Recovery::Nothing:
      return SettingsAccess::Granted;
    case Recovery::Finished:
      announceSettingsChanged();
      return SettingsAccess::Granted;
    case Recovery::Failed:
    default:
      return SettingsAccess::Unrecovered;
  }
}

void SystemHost::unlockSettings() {
  if (settingsLocks_ == 0 || --settingsLocks_ > 0) return;
  if (settingsMutex_.valid()) ReleaseMutex(settingsMutex_.get());
}

void SystemHost::settleRelaySetting() {
  WinInetConnections connections;
  followPlainValues(settings_, connections, proxyEnabled(settings_));
  if (relay::recordRelaySetting(settings_)) clearSwitchNote(settings_);
}

bool SystemHost::relaySettingInPlace(const RelayAddress& relay) { return relay::relaySettingInPlace(settings_, relay); }

void SystemHost::forgetRelaySetting() {
  relay::forgetRelaySetting(settings_);
  clearSwitchNote(settings_);
}

void SystemHost::noteSwitchBack(const RelayAddress& relay) { noteSwitch(settings_, SwitchUnderWay::Stop, relay); }

SweepResult SystemHost::endClientProcesses() {
  ToolHelpProcessList processes;
  return relay::endClientProcesses(processes, GetCurrentProcessId());
}

SaveResult SystemHost::saveUserSettings(const RelayAddress& relay) {
  if (!noteSwitch(settings_, SwitchUnderWay::Start, relay)) {
    clearSwitchNote(settings_);
    return SaveResult::Failed;
  }
  SaveResult saved = relay::saveUserSettings(settings_, relay);
  if (saved == SaveResult::Saved) {
    WinInetConnections connections;
    if (!saveConnections(settings_, connections)) saved = SaveResult::Failed;
  }
  if (saved == SaveResult::Failed) forgetRelaySetting();
  return saved;
}

RestoreResult SystemHost::restoreUserSettings() {
  WinInetConnections connections;
  const RestoreResult restored = restoreUserSetting(settings_, connections);
  // Until all of it is back the note stays: the next stop or start finishes.
  if (restored != RestoreResult::Failed) clearSwitchNote(settings_);
  return restored;
}

void SystemHost::announceSettingsChanged() { announceInternetSettingsChanged(); }

std::optional<RelayAddress> SystemHost::relayAddress(const std::wstring& script) {
  std::vector<std::uint8_t> bytes;
  wchar_t server[kServerMax + 1];
  return readWhole(script, bytes) && proxyServerInScript(bytes.data(), bytes.size(), server)
             ? relayAddressFromProxyServer(server)
             : std::nullopt;
}

bool SystemHost::portAnswers(const RelayAddress& relay) {
  PortProbe probe;
  probe.attempt(relay, false);
  const ULONGLONG deadline = GetTickCount64() + kPortCheckMs;
  while (probe.inFlight() && !probe.connected()) {
    const ULONGLONG left = remaining(deadline);
    if (left == 0 || window_.waitForAny(probe.events(), probe.eventCount(), static_cast<DWORD>(left)) < 0) break;
    probe.service();
  }
  return probe.connected();
}

PortHolder SystemHost::portHolder(const RelayAddress& relay) {
  std::vector<Listener> listeners;
  if (!readListeners(relay, listeners)) return PortHolder::Unknown;
  const std::optional<std::uint32_t> owner = listenerOwner(listeners.data(), listeners.size(), relay);
  if (!owner || *owner == 0) return PortHolder::Unknown;
  ToolHelpProcessList processes;
  return processRunsClient(processes, *owner) ? PortHolder::Client : PortHolder::Foreign;
}

bool SystemHost::foreignListener(const RelayAddress& relay) {
  std::vector<Listener> listeners;
  if (!readListeners(relay, listeners)) return false;
  const std::optional<std::uint32_t> owner = listenerOwner(listeners.data(), listeners.size(), relay);
  if (!owner || *owner == 0 || (client_.valid() && *owner == GetProcessId(client_.get()))) return false;
  if (!clientJob_.valid()) return true;
  const win::KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, *owner));
  BOOL inJob = FALSE;
  return !(process.valid() && IsProcessInJob(process.get(), clientJob_.get(), &inJob) && inJob);
}

bool SystemHost::clientProcessRunning() {
  ToolHelpProcessList processes;
  return relay::clientProcessRunning(processes, GetCurrentProcessId());
}

void SystemHost::awaitClientsGone() {
  const ULONGLONG deadline = GetTickCount64() + kClientsGoneMs;
  while (clientProcessRunning() && remaining(deadline) > 0) window_.waitForAny(nullptr, 0, kClientsGoneLookMs);
}

RelayWait SystemHost::waitForRelay(const RelayAddress& relay) {
  relayWaitAbandoned_ = false;
  PortProbe probe;
  const ULONGLONG begun = GetTickCount64();
  const ULONGLONG deadline = begun + kRelayWaitMs;
  bool tipShown = false;
  ULONGLONG nextAttempt = begun;
  RelayWait result{RelayWait::Outcome::TimedOut, 0};
  HANDLE objects[PortProbe::kMaxInFlight + 1];
  for (;;) {
    if (relayWaitAbandoned_) {
      result.outcome = RelayWait::Outcome::Abandoned;
      break;
    }
    // An answer counts only while the launched client runs.
    if (const ClientStatus status = clientStatus(); !status.running) {
      result = {RelayWait::Outcome::ClientEnded, status.exitCode};
      break;
    }
    if (probe.greeted()) {
      result.outcome = foreignListener(relay) ? RelayWait::Outcome::ForeignAnswered : RelayWait::Outcome::Answered;
      break;
    }
    const ULONGLONG left = remaining(deadline);
    if (left == 0) break;
    const ULONGLONG waited = GetTickCount64() - begun;
    if (!tipShown && waited >= kWaitShownAfterMs) {
      window_.showWaiting(true);
      tipShown = true;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= nextAttempt) {
      probe.attempt(relay, true);
      nextAttempt = now + kRetryMs;
    }
    DWORD count = probe.eventCount();
    std::copy(probe.events(), probe.events() + count, objects);
    if (client_.valid()) objects[count++] = client_.get();
    // The short wake-up lasts only as long as this wait: idle stays idle.
    const ULONGLONG nap = std::min(left, nextAttempt > now ? nextAttempt - now : 0);
    window_.waitForAny(objects, count, static_cast<DWORD>(nap));
    probe.service();
  }
  if (tipShown) window_.showWaiting(false);
  return result;
}

// The plain values first: WinINet is asked only to confirm them, since
// asking it may write defaults of its own into the settings (Wine's does).
bool SystemHost::proxyPointsAt(const RelayAddress& relay) {
  if (!pointsAtRelay(settings_, relay)) return false;
  WinInetConnections connections;
  bool points = false;
  return connectionPointsAt(connections, relay, points) ? points : true;
}

}  // namespace relay
