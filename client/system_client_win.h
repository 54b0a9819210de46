#pragma once

#include <windows.h>

#include <cstdint>

#include "client/client_presence.h"
#include "client/client_role.h"
#include "client/control_files_win.h"
#include "helpers/host_window_win.h"
#include "helpers/program_files_win.h"
#include "win/handles_win.h"

namespace relay {

// This program in the process list.
ThisProgram thisProgram();

// The relay client on this system: the launched one held with the job it
// runs in, and the process list for the leftovers and the sweep.
class SystemClient final : public Client {
 public:
  // `whenEnded` hears of the watched client's end.
  SystemClient(HostWindow& window, win::ObjectWatcher& whenEnded) : window_(window), whenEnded_(whenEnded) {}

  std::optional<std::wstring> findClient() override;
  LaunchResult launchClient(const std::wstring& path, const RelayAddress& relay) override;
  ClientStatus clientStatus() override;
  void endLaunchedClient() override;
  void releaseClient() override;
  ConfigCheck checkLaunchedConfig() override;
  void watchClient() override;
  SweepResult endClientProcesses() override;
  bool leftoverClientRunning() override;
  SweepResult endLeftoverClients() override;
  void awaitClientsGone() override;

  // The launched client's process; none once it is let go.
  HANDLE process() const { return process_.get(); }
  // Where the launched client names its control port; none when it was
  // started without one.
  const std::optional<ControlFiles>& controlFiles() const { return controlFiles_; }
  // The launched client, or a process it started.
  bool launchedOrItsChild(std::uint32_t processId) const;

 private:
  // The launch is over: its control files go.
  void forgetControlFiles();

  HostWindow& window_;
  win::ObjectWatcher& whenEnded_;
  SystemFileSystem files_;
  win::KernelHandle process_;
  win::KernelHandle job_;
  std::wstring launchedPath_;
  std::wstring launchedLine_;
  std::wstring launchedTorrc_;
  std::optional<ControlFiles> controlFiles_;
};

}  // namespace relay
