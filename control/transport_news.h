#pragma once

#include <optional>
#include <string>

#include "control/tor_control_reply.h"

namespace relay {

// What Tor's log says of a pluggable transport: measured with Tor 0.4.9,
// obfs4proxy and snowflake-client, none of it comes as a bootstrap event.
// BridgeUnreachable: the transport runs, its bridge cannot be reached (a
// closed port, a wrong cert). BrokerUnreachable: snowflake's broker cannot
// be reached. Ended: the transport's program keeps ending (Tor starts it
// again each second), with its status. NotStarted: Windows could not start it.
struct TransportNews {
  enum class Kind { BridgeUnreachable, BrokerUnreachable, Ended, NotStarted };
  Kind kind;
  std::string program;  // as Tor names it; empty when the line names none
  unsigned long status = 0;
};

// From a WARN or NOTICE log event; none for any other event.
std::optional<TransportNews> transportNewsOf(const ControlReply& event);

// "650 TRANSPORT_LAUNCHED client <transport> <address> <port>": the client
// transport Tor has running; none for any other event.
std::optional<std::string> launchedTransportOf(const ControlReply& event);

}  // namespace relay
