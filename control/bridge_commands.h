#pragma once

#include <string>
#include <vector>

#include "client/bridge_line.h"
#include "control/tor_control_reply.h"

namespace relay {

// "SETCONF UseBridges=1 ClientTransportPlugin=… Bridge=…": the running
// client switched to these bridges, all or nothing, with the transports'
// plugins (Tor starts a plugin only when a bridge needs it).
std::string useBridgesCommand(const std::vector<std::string>& plugins, const std::vector<BridgeLine>& bridges);

// The answer to "GETCONF UseBridges" says the user's torrc has Tor use
// bridges: the program leaves the way in to the user.
bool usesOwnBridges(const ControlReply& reply);

}  // namespace relay
