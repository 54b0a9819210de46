#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/transport_bundle.h"
#include "control/bootstrap_status.h"
#include "control/bootstrap_watch.h"

namespace relay {

// How long each way is given without progress, written once. Direct: Tor's
// own stall rule, and 40 s to reach a first relay once other ways wait (an
// open network's first relay answers within seconds; a blocked one's never).
// The bridges: obfs4 was through in 4 s on loopback; snowflake and meek
// rendezvous through a broker or a CDN first, so they get longer. A way that
// still makes progress is never cut off; one whose failure Tor or its
// transport reports is left at once.
inline constexpr std::uint64_t kFirstRelayMs = 40'000;
inline constexpr std::uint64_t kSnowflakeQuietMs = 90'000;
inline constexpr std::uint64_t kObfs4QuietMs = 60'000;
inline constexpr std::uint64_t kMeekQuietMs = 90'000;

// Why a way was left.
enum class WayEnd {
  Stalled,            // no progress within its bound, or no relay reached
  Warned,             // Tor reported the way failing
  BridgeUnreachable,  // the transport ran; its bridges could not be reached
  BrokerUnreachable,  // snowflake's broker could not be reached
  ProgramMissing,     // its program is not in the bundle's folder: never asked for
  TransportMissing,   // Tor could not start its program
  TransportEnds,      // its program kept ending
  Refused,            // Tor refused the switch
};

struct WayTried {
  Way way = Way::Direct;
  WayEnd end = WayEnd::Stalled;
  BootstrapStatus where;       // where Tor stood when the way was left
  std::uint64_t quietMs = 0;   // how long it had made no progress
  unsigned long status = 0;    // the transport's exit status, for TransportEnds
  std::wstring program;        // the transport's program, full path
};

// The ways the start tries, in order: the one that worked last time first,
// then direct, then the bundle's bridges as the bundle orders them.
class WayPlan {
 public:
  WayPlan(BundleOffer offer, std::optional<Way> remembered);

  Way current() const { return order_[at_]; }
  // 1-based, of count().
  std::size_t position() const { return at_ + 1; }
  std::size_t count() const { return order_.size(); }
  bool directLeft() const;
  // What switches the client to the current way, when it is not direct.
  std::optional<std::string> currentCommand() const;
  // Tor took a switch: the transports' plugins are in its options from now
  // on, and are not given again (a plugin given again is started afresh).
  void switchTaken() { pluginsGiven_ = true; }
  StallBounds bounds() const;
  // The current way's transport program as Tor names it (its file name).
  std::string currentProgram() const;
  std::wstring currentProgramPath() const;
  // The current way's bridges are carried by this transport ("obfs4").
  bool currentWayCarriedBy(std::string_view transport) const;
  // A problem Tor reports with this address is the current way's: on a
  // bridge way, one of its bridges (or none named); direct, any.
  bool currentWayAt(std::string_view hostAddress) const;

  // The current way ended; moves on past every way whose program is missing
  // (each noted as such). The command that switches to the next way (the
  // way back for direct), or none when every way has been tried.
  std::optional<std::string> leave(WayTried ended);
  const std::vector<WayTried>& tried() const { return tried_; }

 private:
  const BridgeWay* bridgeWay(Way way) const;
  bool programFound(Way way) const;

  BundleOffer offer_;
  std::vector<Way> order_;
  std::size_t at_ = 0;
  std::vector<WayTried> tried_;
  bool pluginsGiven_ = false;
};

}  // namespace relay
