#include "client/system_client_win.h"

#include "client/client_options.h"
#include "client/ansi_text_win.h"
#include "client/client_presence.h"
#include "client/client_process_win.h"
#include "client/config_check_win.h"
#include "client/process_sweep.h"
#include "client/toolhelp_win.h"
#include "helpers/helper_search.h"

namespace relay {
namespace {

constexpr UINT kEndedExitCode = 0;
// Ended clients are gone within moments; looked at this often.
constexpr ULONGLONG kClientsGoneMs = 3000;
constexpr DWORD kClientsGoneLookMs = 25;

}  // namespace

ThisProgram thisProgram() {
  static const std::wstring image = [] {
    wchar_t path[MAX_PATH * 2];
    const DWORD size = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    const std::wstring_view whole(path, size < MAX_PATH * 2 ? size : 0);
    const std::size_t cut = whole.find_last_of(L"\\/");
    return std::wstring(cut == std::wstring_view::npos ? whole : whole.substr(cut + 1));
  }();
  return {GetCurrentProcessId(), image};
}

std::optional<std::wstring> SystemClient::findClient() { return relay::findClient(programPlace(), files_); }

LaunchResult SystemClient::launchClient(const std::wstring& path, const RelayAddress& relay) {
  forgetControlFiles();
  const std::optional<std::wstring> torrc = findTorrc(programPlace(), files_);
  if (torrc && !readableInAnsi(*torrc)) return {false, 0, folderOf(*torrc)};
  if (loopbackKind(relay.host) != Loopback::No) controlFiles_ = freshControlFiles(relay.port);
  // Control files Tor could not read cost only the control port.
  if (controlFiles_ && !(readableInAnsi(controlFiles_->portFile) && readableInAnsi(controlFiles_->cookieFile))) {
    forgetControlFiles();
  }
  ClientOptions options{torrc ? std::wstring_view(*torrc) : std::wstring_view(), {}, {}, relay};
  if (controlFiles_) {
    options.controlPortFile = controlFiles_->portFile;
    options.cookieFile = controlFiles_->cookieFile;
  }
  std::optional<std::wstring> line = clientCommandLine(path, options);
  // Control files that cannot be had or passed cost only the control port:
  // the user's torrc and the relay's port go to the client all the same.
  if (!line && controlFiles_) {
    controlFiles_.reset();
    options.controlPortFile = options.cookieFile = {};
    line = clientCommandLine(path, options);
  }
  if (!line) line = L"\"" + path + L"\"";
  launchedPath_ = path;
  launchedLine_ = *line;
  launchedTorrc_ = torrc.value_or(std::wstring());
  return relay::launchClient(path, *line, process_, job_);
}

ClientStatus SystemClient::clientStatus() { return relay::clientStatus(process_); }

void SystemClient::endLaunchedClient() {
  window_.watchObject(nullptr, whenEnded_);
  if (job_.valid()) TerminateJobObject(job_.get(), kEndedExitCode);
  if (process_.valid()) TerminateProcess(process_.get(), kEndedExitCode);
  process_.reset();
  job_.reset();
  forgetControlFiles();
}

void SystemClient::releaseClient() {
  window_.watchObject(nullptr, whenEnded_);
  // Tor's transports outlive it unless ended with its job.
  if (job_.valid()) TerminateJobObject(job_.get(), kEndedExitCode);
  process_.reset();
  job_.reset();
  forgetControlFiles();
}

ConfigCheck SystemClient::checkLaunchedConfig() {
  if (launchedPath_.empty()) return {};
  ConfigCheck check = verifyClientConfig(launchedPath_, launchedLine_, window_);
  check.torrc = launchedTorrc_;
  return check;
}

void SystemClient::forgetControlFiles() {
  if (controlFiles_) removeControlFiles(*controlFiles_);
  controlFiles_.reset();
}

void SystemClient::watchClient() {
  if (process_.valid()) window_.watchObject(process_.get(), whenEnded_);
}

SweepResult SystemClient::endClientProcesses() {
  ToolHelpProcessList processes;
  return relay::endClientProcesses(processes, GetCurrentProcessId());
}

bool SystemClient::leftoverClientRunning() {
  ToolHelpProcessList processes;
  return relay::leftoverClientRunning(processes, thisProgram());
}

SweepResult SystemClient::endLeftoverClients() {
  ToolHelpProcessList processes;
  return relay::endLeftoverClients(processes, thisProgram());
}

void SystemClient::awaitClientsGone() {
  const ULONGLONG deadline = GetTickCount64() + kClientsGoneMs;
  while (leftoverClientRunning() && msUntil(deadline) > 0) window_.waitForAny(nullptr, 0, kClientsGoneLookMs);
}


bool SystemClient::launchedOrItsChild(std::uint32_t processId) const {
  if (process_.valid() && processId == GetProcessId(process_.get())) return true;
  if (!job_.valid()) return false;
  const win::KernelHandle other(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  BOOL inJob = FALSE;
  return other.valid() && IsProcessInJob(other.get(), job_.get(), &inJob) && inJob;
}

}  // namespace relay
