#include "relay/system_host_win.h"

#include <algorithm>

#include "relay/client_presence.h"
#include "relay/hidden_process_win.h"
#include "relay/per_connection_win.h"
#include "relay/port_probe_win.h"
#include "relay/process_sweep.h"
#include "relay/relay_setting.h"
#include "relay/registry_import_win.h"
#include "relay/registry_script.h"
#include "relay/settings_notice_win.h"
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
// in.reg is a few hundred bytes; its ProxyServer value is near the top.
constexpr DWORD kScriptReadLimit = 8 * 1024;

// The start of a file, up to `size` bytes; 0 when it cannot be read.
DWORD readHead(const std::wstring& path, std::uint8_t* bytes, DWORD size) {
  win::KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD got = 0;
  return file.valid() && ReadFile(file.get(), bytes, size, &got, nullptr) ? got : 0;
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

LaunchResult SystemHost::launchClient(const std::wstring& path) { return relay::launchClient(path, client_); }

ClientStatus SystemHost::clientStatus() { return relay::clientStatus(client_); }

void SystemHost::endLaunchedClient() {
  window_.watchObject(nullptr);
  if (client_.valid()) TerminateProcess(client_.get(), kEndedExitCode);
  client_.reset();
}

void SystemHost::releaseClient() {
  window_.watchObject(nullptr);
  client_.reset();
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

std::optional<RelayAddress> SystemHost::relayAddress(const std::wstring& script) {
  std::uint8_t bytes[kScriptReadLimit];
  wchar_t server[kServerMax + 1];
  return proxyServerInScript(bytes, readHead(script, bytes, kScriptReadLimit), server)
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
    if (probe.greeted()) {
      result.outcome = RelayWait::Outcome::Answered;
      break;
    }
    if (const ClientStatus status = clientStatus(); !status.running) {
      result = {RelayWait::Outcome::ClientEnded, status.exitCode};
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
