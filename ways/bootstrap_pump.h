#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/bootstrap_watch.h"
#include "control/control_session.h"
#include "control/tor_auth.h"
#include "control/tor_control_reply.h"
#include "ways/way_plan.h"
#include "helpers/relay_address.h"

namespace relay {

// Following Tor's bootstrap on the client's control channel: the bytes that
// arrive go through the reply reader to the session and the watch, and out
// comes what to send and, in the end, how it went. The platform's side only
// reads, writes and waits.
class BootstrapPump {
 public:
  // Done: Tor is through and named the relay among its SOCKS listeners.
  // Unproven: the port that answered did not prove it is our client.
  // ListensElsewhere: our client, whose SOCKS port is not the relay's.
  // The others as the watch decides.
  enum class Outcome { Waiting, Done, Stalled, NoControl, ControlLost, ControlSilent, Unproven, ListensElsewhere };

  // plan: the ways in the bundle beside the client offers, tried in turn
  // when one is blocked; none: Tor's own way alone, as its torrc says.
  BootstrapPump(std::uint64_t launchedAt, const RelayAddress& relay, std::optional<WayPlan> plan = std::nullopt);

  // No port file came, or none was asked for: there is nothing to follow.
  void noControlPort() { watch_.controlClosed(); }
  // The port file and the cookie came: the session begins, to be connected.
  void channelFound(const AuthCookie& cookie, const Nonce& clientNonce, HmacSha256& hmac);
  bool hasChannel() const { return session_.has_value(); }
  // The connection came up: the first command.
  std::string connected();
  // Bytes from the channel; what to send in answer (empty when nothing).
  std::string received(std::string_view bytes, std::uint64_t now);
  // The channel closed, or could not be opened.
  void closed() { watch_.controlClosed(); }
  // What to send, when a bound has run out: the next way's command.
  std::string tick(std::uint64_t now);

  Outcome outcome() const;
  std::optional<std::uint64_t> nextDecisionAt() const;
  const BootstrapWatch& watch() const { return watch_; }
  // Where Tor's bootstrap stands, whichever way brought it there: a way just
  // taken has heard nothing yet, and Tor reports no progress below its best.
  const BootstrapStatus& latest() const { return latest_; }
  // The ways, while the program may still change the way in (not once the
  // user's torrc is found to set bridges of its own).
  const WayPlan* plan() const { return plan_ ? &*plan_ : nullptr; }
  // The way Tor was set to when it got through: its torrc's own (direct)
  // until Tor takes a switch, whatever the plan holds meanwhile.
  Way wayIn() const { return carrying_; }
  // Kept once the relay is on, for Tor's news of its network.
  ReplyReader& reader() { return reader_; }

 private:
  // The current way ended as the watch or Tor's log says: the next one's
  // command, or nothing when the watch's verdict stands.
  std::string wayEnded(WayTried ended, std::uint64_t now);
  std::string followWay(std::uint64_t now);
  // What the time calls for: a switch asked for again, the next way's.
  std::string due(std::uint64_t now);
  // The watch's bounds: the next way's command when one has run out.
  std::string watchTick(std::uint64_t now);
  std::string reply(const ControlReply& reply, std::uint64_t now);
  std::string event(const ControlReply& event, std::uint64_t now);
  std::string switchTo(const std::string& command);
  std::string switchAnswered(const ControlSession::SwitchAnswer& answer, std::uint64_t now);
  // What goes out, as the outcome stands: nothing once decided, but the way
  // back where Tor got through before it took a switch.
  std::string decided(std::string send);
  std::string transportNews(const ControlReply& event, std::uint64_t now);
  // A problem Tor reports: the current way's when it names the way's own
  // bridge, or, direct, no bridge; a bridge way is left once all its
  // bridges have failed.
  std::string problem(const BootstrapStatus& status, std::uint64_t now);
  std::string bridgeFailed(std::size_t bridge, WayEnd end, std::uint64_t now);
  void seen(const BootstrapStatus& status, std::uint64_t now);

  BootstrapWatch watch_;
  RelayAddress relay_;
  ReplyReader reader_;
  std::optional<ControlSession> session_;
  std::optional<WayPlan> plan_;
  BootstrapStatus latest_;
  bool wayBegun_ = false;
  Way carrying_ = Way::Direct;
  // Every switch sent, its tag its place here: the way, and whether it gave
  // Tor the transports' plugins.
  struct SwitchSent {
    Way way;
    bool plugins;
  };
  std::vector<SwitchSent> switches_;
  // The switch that had gone out unanswered by the last bytes sent.
  std::optional<int> sentSwitch_;
  bool wayBackSent_ = false;
  // What the current way did: how far it brought Tor, its last problem.
  std::optional<BootstrapStatus> wayReached_;
  std::optional<BootstrapStatus> wayProblem_;
  // How often the current way's transport has ended so far, how often
  // snowflake's broker failed, and whether it answered it had no proxy.
  unsigned transportEnds_ = 0;
  unsigned brokerFailures_ = 0;
  bool noProxies_ = false;
  // When Tor should have said it runs the current way's transport; it is
  // asked once more after that.
  std::optional<std::uint64_t> launchDueAt_;
  bool launchAskedAgain_ = false;
};

}  // namespace relay
