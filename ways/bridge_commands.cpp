/*
 * Builds one SETCONF line: each plugin and each bridge becomes its own quoted option, plugins
 * first, ended by the control line end.
 */
#include "ways/bridge_commands.h"

#include <string_view>

#include "control/tor_control_commands.h"
#include "control/tor_control_words.h"

namespace relay {

std::string useBridgesCommand(const std::vector<std::string>& plugins, const std::vector<BridgeLine>& bridges) {
  std::string command = "SETCONF UseBridges=1";
  // With both lists empty the result is only "SETCONF UseBridges=1" and the line end.
  for (const std::string& plugin : plugins) command.append(" ClientTransportPlugin=").append(quoted(plugin));
  for (const BridgeLine& bridge : bridges) command.append(" Bridge=").append(quoted(bridge.text));
  return command.append(commands::kLineEnd);
}

}  // namespace relay
