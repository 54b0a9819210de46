#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ways/transport_bundle.h"
#include "control/bootstrap_status.h"
#include "control/bootstrap_watch.h"

namespace relay {

// How long each way is given without progress, written once. Direct: Tor's
// own stall rule alone, or, once other ways wait, 40 s to reach a first
// relay (an open network's first relay answers within seconds; a blocked
// one's never) and a minute without progress after that.
// The bridges: obfs4 was through in 4 s on loopback; snowflake and meek
// rendezvous through a broker or a CDN first, so they get longer. A way that
// still makes progress is never cut off; one whose failure Tor or its
// transport reports is left at once.
inline constexpr std::uint64_t kFirstRelayMs = 40'000;
inline constexpr std::uint64_t kDirectQuietMs = 60'000;
inline constexpr std::uint64_t kSnowflakeQuietMs = 90'000;
inline constexpr std::uint64_t kObfs4QuietMs = 60'000;
inline constexpr std::uint64_t kMeekQuietMs = 90'000;

// Why a way was left.
enum class WayEnd {
  Stalled,            // no progress within its bound, or no relay reached
  Warned,             // Tor reported the way failing
  BridgeUnreachable,  // the transport ran; none of its bridges could be reached
  BrokerUnreachable,  // snowflake's broker could not be reached, time and again
  NoProxies,          // snowflake's broker answered, but found no proxy in time
  ProgramMissing,     // its program is not in the bundle's folder: never asked for
  TransportMissing,   // Tor could not start its program
  TransportEnds,      // its program kept ending
  Refused,            // Tor refused the switch
};

struct WayTried {
  Way way = Way::Direct;
  WayEnd end = WayEnd::Stalled;
  // How far the way itself brought Tor (Tor reports no progress below its
  // best, so a way after another may show none of its own) ...
  std::optional<BootstrapStatus> reached;
  // ... and the problem Tor reported last on it, if any.
  std::optional<BootstrapStatus> problem;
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
  // 1-based, of count(): among the ways that can run (their program there).
  std::size_t position() const;
  std::size_t count() const;
  bool directLeft() const;
  // What switches the client to the current way, when it is not direct.
  std::optional<std::string> currentCommand() const;
  // What switches the client to this way, direct included.
  std::string commandFor(Way way) const;
  // Tor took a switch: the transports' plugins are in its options from now
  // on, and are not given again (a plugin given again is started afresh).
  void switchTaken() { pluginsGiven_ = true; }
  StallBounds bounds() const;
  // The current way's transport program as Tor names it (its file name).
  std::string currentProgram() const;
  std::wstring currentProgramPath() const;
  // The current way's bridges are carried by this transport ("obfs4").
  bool currentWayCarriedBy(std::string_view transport) const;
  // The current way's bridge Tor names by its address ("host:port") or its
  // identity; none when it names none of them.
  std::optional<std::size_t> currentBridgeNamed(std::string_view peer, std::string_view identity) const;
  // Tor names a bridge of a way other than the current one: news of a way
  // left behind.
  bool namesAnotherWay(std::string_view peer, std::string_view identity) const;
  // One of the current way's bridges failed: true once every one has.
  bool bridgeFailed(std::size_t bridge);

  // The current way ended; moves on past every way whose program is missing
  // (each noted as such). The command that switches to the next way (the
  // way back for direct), or none when every way has been tried; once they
  // all have, nothing more is noted.
  std::optional<std::string> leave(WayTried ended);
  bool everyWayTried() const { return everyWayTried_; }
  const std::vector<WayTried>& tried() const { return tried_; }

 private:
  const BridgeWay* bridgeWay(Way way) const;
  bool programFound(Way way) const;
  // A way after the current one whose program is there.
  bool wayStillToTry() const;

  BundleOffer offer_;
  std::vector<Way> order_;
  std::size_t at_ = 0;
  std::vector<WayTried> tried_;
  bool pluginsGiven_ = false;
  bool everyWayTried_ = false;
  std::vector<bool> bridgesFailed_;
};

}  // namespace relay
