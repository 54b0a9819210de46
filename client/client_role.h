#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "helpers/relay_address.h"

namespace relay {

struct LaunchResult {
  bool started = false;
  std::uint32_t error = 0;  // the system's error code when not started
  // Not launched: a path the client would be given lies in this folder, and
  // Tor, which reads its command line in the system's ANSI code page, could
  // not read it.
  std::wstring unreadableFolder;
};

struct ClientStatus {
  bool running = true;
  std::uint32_t exitCode = 0;
};

struct SweepResult {
  bool listed = true;  // false: the process list could not be taken
  int notEnded = 0;
};

// Tor asked once more, with --verify-config, about the configuration the
// launched client was given.
struct ConfigCheck {
  std::wstring torrc;  // the user's torrc it was given; empty when none
  bool ended = false;  // it ran and ended by itself within the bound
  std::uint32_t exitCode = 0;
  std::string output;  // what it printed, at most kConfigCheckOutputMax bytes
};

// Tor prints a refused configuration in a few lines; more is not Tor's check.
inline constexpr std::size_t kConfigCheckOutputMax = 64 * 1024;

// The relay client as starting and stopping need it: found, started hidden
// and watched, ended with all it started, and every copy of it swept away.
class Client {
 public:
  virtual std::optional<std::wstring> findClient() = 0;
  // Starts the client hidden and keeps hold of it and of what it starts; for
  // a relay on this machine, listening there, with a control port of its own
  // and the user's torrc where there is one.
  virtual LaunchResult launchClient(const std::wstring& path, const RelayAddress& relay) = 0;
  virtual ClientStatus clientStatus() = 0;
  // Ends the client that launchClient started, and every process it
  // started, then lets go of them.
  virtual void endLaunchedClient() = 0;
  // Lets go of the launched client once it has ended or been swept: what it
  // started that still runs (its transports) ends now.
  virtual void releaseClient() = 0;
  // Runs the launched client's program once more, hidden, with the same
  // command line and --verify-config; the program's messages are handled
  // meanwhile.
  virtual ConfigCheck checkLaunchedConfig() = 0;
  // From now on the launched client's end reaches Controller::clientEnded;
  // releasing or ending the client stops listening.
  virtual void watchClient() = 0;
  // Ends every process running the client's image: the stop's sweep.
  virtual SweepResult endClientProcesses() = 0;
  // A client left by an earlier run, not one another running copy of this
  // program started: that one is the other copy's.
  virtual bool leftoverClientRunning() = 0;
  virtual SweepResult endLeftoverClients() = 0;
  // Waits, bounded, with the program's messages handled, until no leftover
  // client runs any more: ended processes take a moment to let go of the port.
  virtual void awaitClientsGone() = 0;

 protected:
  ~Client() = default;
};

}  // namespace relay
