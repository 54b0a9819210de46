#pragma once

#include <vector>

#include "client/port_owner.h"

namespace relay {

// The system's listening TCP sockets of the relay's address family, each
// with the process that owns it (GetExtendedTcpTable); false when the table
// cannot be had. IP Helper is loaded from the system folder for the call only.
bool readListeners(const RelayAddress& relay, std::vector<Listener>& listeners);

}  // namespace relay
