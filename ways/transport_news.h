#pragma once

#include <optional>
#include <string>

#include "control/tor_control_reply.h"

namespace relay {

// What Tor's log says of a pluggable transport: measured with Tor 0.4.9,
// obfs4proxy and snowflake-client, none of it comes as a bootstrap event.
// BridgeUnreachable: the transport runs, one bridge cannot be reached (a
// closed port, a wrong cert), named by its address and identity.
// BrokerUnreachable: snowflake's broker cannot be reached. NoProxies: it
// answered, with no proxy for now (snowflake asks again by itself).
// BridgeDescribed: a bridge's descriptor came, through the transport.
// Ended: the transport's program keeps ending (Tor starts it again each
// second), with its status. NotStarted: Windows could not start it.
struct TransportNews {
  enum class Kind { BridgeUnreachable, BrokerUnreachable, NoProxies, BridgeDescribed, Ended, NotStarted };
  Kind kind;
  std::string program;  // as Tor names it; empty when the line names none
  unsigned long status = 0;
  std::string peer;      // the bridge's "host:port" as Tor names it
  std::string identity;  // the bridge's hex identity
};

// From a WARN or NOTICE log event; none for any other event.
std::optional<TransportNews> transportNewsOf(const ControlReply& event);

// "650 TRANSPORT_LAUNCHED client <transport> <address> <port>": the client
// transport Tor has running; none for any other event.
std::optional<std::string> launchedTransportOf(const ControlReply& event);

}  // namespace relay
