#pragma once

#include <cstdint>

#include "client/port_owner.h"
#include "helpers/relay_address.h"

namespace relay {

// How long a start waits for the relay's port.
inline constexpr std::uint32_t kRelayWaitSeconds = 20;

// How waiting for the relay's port after the launch ended.
struct RelayWait {
  // ForeignAnswered: the port answered, but the system names another program
  // as its holder, not the launched client or a process it started.
  enum class Outcome { Answered, ClientEnded, TimedOut, Abandoned, ForeignAnswered };
  Outcome outcome = Outcome::Abandoned;
  std::uint32_t exitCode = 0;  // the client's, when it ended
};

// The client's SOCKS port: who answers there, and the wait for it to answer.
class RelayPort {
 public:
  // Something accepts connections on the relay's port now (asked briefly).
  virtual bool portAnswers(const RelayAddress& relay) = 0;
  // Waits, bounded, with the program's messages handled, for the port to
  // stop answering, as ended clients let go of it; true when it still
  // answers at the bound.
  virtual bool portStillAnswers(const RelayAddress& relay) = 0;
  // Who listens on the relay's port, as far as the system says.
  virtual PortHolder portHolder(const RelayAddress& relay) = 0;
  // Waits, bounded, with the program's messages handled, until the port
  // completes a SOCKS5 greeting while the launched client runs, the launched
  // client ends, or the wait is abandoned; the client is kept either way.
  // Its tip stays up on an answer, for the bootstrap's wait to follow.
  virtual RelayWait waitForRelay(const RelayAddress& relay) = 0;
  virtual void abandonRelayWait() = 0;

 protected:
  ~RelayPort() = default;
};

}  // namespace relay
