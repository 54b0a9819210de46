#pragma once

#include <optional>
#include <string>

#include "control/tor_control_reply.h"

// Where Tor's bootstrap stands, as its STATUS_CLIENT events and its
// status/bootstrap-phase answer tell.
namespace relay {

inline constexpr int kBootstrapDone = 100;

// What Tor advises about a problem: Ignore while it keeps trying on its own,
// Warn once it thinks the user should hear of it.
enum class Recommendation { None, Ignore, Warn };

struct BootstrapStatus {
  int progress = 0;  // 0 to 100
  std::string tag;
  std::string summary;
  // A problem's words, when Tor reported one.
  bool problem = false;
  std::string warning;
  std::string reason;
  int count = 0;
  Recommendation recommendation = Recommendation::None;
  // The relay or bridge the problem was with, "address:port" and its hex
  // identity, when named ("?" when not).
  std::string hostAddress;
  std::string hostId;
};

// From a "STATUS_CLIENT <severity> BOOTSTRAP ..." event; none for any other
// event (CIRCUIT_ESTABLISHED, CONSENSUS_ARRIVED, ...) or one that does not read.
std::optional<BootstrapStatus> bootstrapOfEvent(const ControlReply& event);

// From the answer to "GETINFO status/bootstrap-phase".
std::optional<BootstrapStatus> bootstrapOfPhaseReply(const ControlReply& reply);

}  // namespace relay
