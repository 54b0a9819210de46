#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "control/bootstrap_status.h"
#include "helpers/relay_address.h"
#include "control/tor_auth.h"
#include "control/tor_control_reply.h"

namespace relay {

// The program's talk with the client on its control port: which ways in
// Tor offers, the cookie proven by SAFECOOKIE, where its SOCKS port listens,
// the status events asked for, then where the bootstrap stands. Fed with
// Tor's replies in order (events apart); says what to send next. One
// question at a time: each reply answers the one owed, and a reply to
// nothing asked ends the talk.
// The cookie is read from the file the program named when it started the
// client, never from where the port says it lies: a port that is not our
// client learns nothing and gets nothing.
class ControlSession {
 public:
  enum class Stage {
    AskingInfo,
    Challenging,
    Authenticating,
    AskingListeners,
    AskingBridges,
    AskingEvents,
    AskingPhase,
    Following,
    Switching,
    Failed
  };
  // Why the talk failed. Unproven: the port did not prove it is our client
  // (it offers no SAFECOOKIE, its server hash is wrong, it refuses our
  // proof). Elsewhere: our client, but its SOCKS port is not the relay's.
  // Broken: anything else Tor would never say.
  enum class Failure { None, Unproven, Elsewhere, Broken };

  // followWays: the program may change the way in: it asks whether the
  // user's torrc sets bridges, and follows Tor's log as well.
  ControlSession(const AuthCookie& cookie, const Nonce& clientNonce, HmacSha256& hmac, const RelayAddress& relay,
                 bool followWays = false)
      : exchange_(cookie, clientNonce), hmac_(hmac), relay_(relay), followWays_(followWays) {}

  // What to send once connected.
  std::string start();
  // Takes the reply to the question owed; what to send next (empty when
  // nothing is to be sent). A status the bootstrap-phase answer carried is
  // left in `status`.
  std::string replied(const ControlReply& reply, std::optional<BootstrapStatus>& status);

  Stage stage() const { return stage_; }
  Failure failure() const { return failure_; }
  // Authenticated, the relay's listener named, the events asked for.
  bool ready() const {
    return stage_ == Stage::AskingPhase || stage_ == Stage::Following || stage_ == Stage::Switching;
  }
  // The user's torrc has Tor use bridges of its own.
  bool ownBridges() const { return ownBridges_; }

  // A command that changes the way in, once ready, with the caller's tag:
  // sent now, or once the answer owed has come (a later one takes the place
  // of one still waiting, which then is never sent nor answered).
  std::string send(std::string command, int tag);
  // Such a command is sent or waits, its answer not yet in.
  bool switching() const { return stage_ == Stage::Switching || !waiting_.empty(); }
  // The tag of such a command sent and not yet answered.
  std::optional<int> switchInFlight() const {
    return stage_ == Stage::Switching ? std::optional<int>(sentTag_) : std::nullopt;
  }
  // Tor's answer to such a command, once it came: the command's tag and
  // whether Tor took it.
  struct SwitchAnswer {
    int tag;
    bool taken;
  };
  std::optional<SwitchAnswer> takeSwitchAnswer() { return std::exchange(switchAnswer_, std::nullopt); }

 private:
  std::string fail(Failure why);
  std::string ask(Stage step, std::string_view command);
  std::string sendWaiting();

  SafeCookieExchange exchange_;
  HmacSha256& hmac_;
  RelayAddress relay_;
  Stage stage_ = Stage::AskingInfo;
  Failure failure_ = Failure::None;
  bool answerOwed_ = false;
  bool followWays_ = false;
  bool ownBridges_ = false;
  std::string waiting_;
  int waitingTag_ = 0;
  int sentTag_ = 0;
  std::optional<SwitchAnswer> switchAnswer_;
};

// The answer to "GETCONF UseBridges" says the user's torrc has Tor use
// bridges: the program leaves the way in to the user.
bool usesOwnBridges(const ControlReply& reply);

// The answer to "GETINFO net/listeners/socks" names this address (its
// quoted list of "host:port", an IPv6 host in brackets).
bool socksListenersName(const ControlReply& reply, const RelayAddress& relay);

}  // namespace relay
