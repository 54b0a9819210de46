#pragma once

#include "client/system_client_win.h"
#include "client/tor_control_role.h"
#include "helpers/host_window_win.h"

namespace relay {

// The client's control channel on this system: the port read from the file
// the client wrote, one connection, the cookie proven with CNG's HMAC, and
// Tor's status events followed in the message loop.
class SystemTorControl final : public TorControl {
 public:
  SystemTorControl(HostWindow& window, SystemClient& client) : window_(window), client_(client) {}

  BootstrapWait awaitBootstrap(const RelayAddress& relay) override;
  void abandonBootstrap() override { abandoned_ = true; }

 private:
  HostWindow& window_;
  SystemClient& client_;
  bool abandoned_ = false;
};

}  // namespace relay
