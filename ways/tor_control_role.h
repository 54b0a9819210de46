#pragma once

#include <cstdint>

#include <optional>
#include <vector>

#include "control/bootstrap_watch.h"
#include "ways/way_plan.h"
#include "helpers/relay_address.h"

namespace relay {

// How following the client's bootstrap ended.
struct BootstrapWait {
  // Done: Tor reached 100 % and named the relay among its SOCKS listeners.
  // NoControl: the client opened no control port within moments of its
  // SOCKS port (another SOCKS program named tor.exe), or none was asked for:
  // nothing to follow. Stalled, ControlLost, ControlSilent: as BootstrapWatch
  // decides. Unproven: the control port did not prove it is our client.
  // ClientEnded: the launched client ended meanwhile. ListensElsewhere: Tor
  // does not name the relay's address among its SOCKS listeners: what
  // answered there was another program.
  enum class Outcome {
    Done,
    Stalled,
    NoControl,
    ControlLost,
    ControlSilent,
    Unproven,
    ClientEnded,
    ListensElsewhere,
    Abandoned
  };
  Outcome outcome = Outcome::Abandoned;
  BootstrapWatch watch{0};
  std::uint32_t exitCode = 0;  // the client's, when it ended
  // With ways to try: the one that reached the network, once Done; every
  // way tried, in order, once Stalled.
  std::optional<Way> wayIn;
  std::vector<WayTried> waysTried;
  // The system is older than Windows 8, where today's transports cannot run.
  bool windowsBefore8 = false;
};

// The client's control channel: the program follows Tor's bootstrap there.
class TorControl {
 public:
  // Waits, with the program's messages handled, until Tor, proven to be our
  // client and listening at `relay`, reports 100 %, stops making progress,
  // or the channel or the client is gone, or none came within moments; the
  // tray's tip shows where Tor stands meanwhile. The client is kept either way.
  // With `ways`, a way blocked gives way to the next one on the same client.
  virtual BootstrapWait awaitBootstrap(const RelayAddress& relay, std::optional<WayPlan> ways) = 0;
  virtual void abandonBootstrap() = 0;
  // Once the relay is on: while Tor says it has lost its way into the
  // network, the tray's tip says so, until Tor says it is back. Nothing
  // without a control channel.
  virtual void watchNetwork() = 0;
  virtual void stopWatchingNetwork() = 0;

 protected:
  ~TorControl() = default;
};

}  // namespace relay
