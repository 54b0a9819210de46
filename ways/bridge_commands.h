#pragma once

#include <string>
#include <vector>

#include "ways/bridge_line.h"

namespace relay {

// "SETCONF UseBridges=1 ClientTransportPlugin=… Bridge=…": the running
// client switched to these bridges, all or nothing, with the transports'
// plugins (Tor starts a plugin only when a bridge needs it).
std::string useBridgesCommand(const std::vector<std::string>& plugins, const std::vector<BridgeLine>& bridges);

}  // namespace relay
