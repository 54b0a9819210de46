#pragma once

#include <memory>
#include <optional>
#include <string>

#include "control/network_state.h"
#include "client/system_client_win.h"
#include "ways/tor_control_role.h"
#include "helpers/host_window_win.h"
#include "win/object_watcher.h"

namespace relay {

struct ControlChannel;

// The client's control channel on this system: the port read from the file
// the client wrote, one connection, the cookie proven with CNG's HMAC, and
// Tor's status events followed in the message loop, through the bootstrap
// and, once on, for as long as the relay is.
class SystemTorControl final : public TorControl, private win::ObjectWatcher {
 public:
  SystemTorControl(HostWindow& window, SystemClient& client);
  ~SystemTorControl();

  BootstrapWait awaitBootstrap(const RelayAddress& relay, std::optional<WayPlan> ways) override;
  void abandonBootstrap() override { abandoned_ = true; }
  void watchNetwork() override;
  void stopWatchingNetwork() override;

 private:
  void objectSignalled() override;

  HostWindow& window_;
  SystemClient& client_;
  bool abandoned_ = false;
  // Kept after a bootstrap that reached 100 %, for the network's news.
  std::unique_ptr<ControlChannel> channel_;
  NetworkState network_;
  // The tip while on through the bundle's bridges; empty: the program's own.
  std::wstring onTip_;
};

}  // namespace relay
