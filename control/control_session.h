#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/bootstrap_status.h"
#include "helpers/relay_address.h"
#include "control/tor_auth.h"
#include "control/tor_control_reply.h"

namespace relay {

// The program's talk with the client on its control port: which ways in
// Tor offers, the cookie proven, the status events asked for, then where the
// bootstrap stands. Fed with Tor's replies in order; says what to send next.
// Tor answers its commands in the order they came, with events in between:
// each reply is matched to the oldest question still owed, so a question
// asked before the last was answered gets its own answer.
// The cookie is read from the file the program named when it started the
// client, never from where the port says it lies: a port that is not our
// client learns nothing and gets nothing.
class ControlSession {
 public:
  enum class Stage {
    AskingInfo,
    Challenging,
    Authenticating,
    AskingEvents,
    AskingPhase,
    Following,
    Failed
  };

  ControlSession(const AuthCookie& cookie, const Nonce& clientNonce, HmacSha256& hmac)
      : cookie_(cookie), exchange_(cookie, clientNonce), hmac_(hmac) {}

  // What to send once connected.
  std::string start();
  // Takes a reply to the oldest question owed; what to send next (empty when
  // nothing is to be sent). A status the bootstrap-phase answer carried is
  // left in `status`.
  std::string replied(const ControlReply& reply, std::optional<BootstrapStatus>& status);

  // Once Tor is done: where its SOCKS port listens, in its own word. May be
  // asked while another answer is still owed.
  std::string askListeners(const RelayAddress& relay);
  // The listeners' answer is still to come.
  bool listenersOwed() const;
  // Listed: Tor named `relay` among its SOCKS listeners.
  bool listensAtRelay() const { return listensAtRelay_; }

  Stage stage() const { return stage_; }
  // Following: authenticated, the events asked for.
  bool ready() const { return stage_ == Stage::AskingPhase || stage_ == Stage::Following; }

 private:
  // What an answer owed is to: the talk's own step (one at a time), or the listeners.
  enum class Question : std::uint8_t { Step, Listeners };

  std::string fail();
  std::string ask(Stage step, std::string_view command);

  AuthCookie cookie_;
  SafeCookieExchange exchange_;
  HmacSha256& hmac_;
  Stage stage_ = Stage::AskingInfo;
  // The questions sent and not yet answered, oldest first.
  std::vector<Question> owed_;
  RelayAddress relay_;
  bool listensAtRelay_ = false;
};

// The answer to "GETINFO net/listeners/socks" names this address (its
// quoted list of "host:port", an IPv6 host in brackets).
bool socksListenersName(const ControlReply& reply, const RelayAddress& relay);

}  // namespace relay
