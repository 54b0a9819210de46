#pragma once

#include "client/relay_port_role.h"
#include "client/system_client_win.h"
#include "helpers/host_window_win.h"

namespace relay {

// The relay's port on this system: probed without a thread, its listener's
// owner asked of the system's table.
class SystemRelayPort final : public RelayPort {
 public:
  SystemRelayPort(HostWindow& window, SystemClient& client) : window_(window), client_(client) {}

  bool portAnswers(const RelayAddress& relay) override;
  bool portStillAnswers(const RelayAddress& relay) override;
  PortHolder portHolder(const RelayAddress& relay) override;
  RelayWait waitForRelay(const RelayAddress& relay) override;
  void abandonRelayWait() override { abandoned_ = true; }

 private:
  // The listener on the relay's port is another program's, as the system
  // says: neither the launched client nor a process it started.
  bool foreignListener(const RelayAddress& relay);

  HostWindow& window_;
  SystemClient& client_;
  bool abandoned_ = false;
};

}  // namespace relay
