#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "client/bootstrap_status.h"
#include "client/relay_address.h"
#include "client/tor_auth.h"
#include "client/tor_control_reply.h"

namespace relay {

// The program's talk with the client on its control port: which ways in
// Tor offers, the cookie proven, the status events asked for, then where the
// bootstrap stands. Fed with Tor's replies in order; says what to send next.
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
    AskingListeners,
    Listed,
    Failed
  };

  ControlSession(const AuthCookie& cookie, const Nonce& clientNonce, HmacSha256& hmac)
      : cookie_(cookie), exchange_(cookie, clientNonce), hmac_(hmac) {}

  // What to send once connected.
  std::string start();
  // Takes a reply to the command sent last; what to send next (empty when
  // nothing is to be sent). A status the bootstrap-phase answer carried is
  // left in `status`.
  std::string replied(const ControlReply& reply, std::optional<BootstrapStatus>& status);

  // Once Tor is done: where its SOCKS port listens, in its own word.
  std::string askListeners(const RelayAddress& relay);
  // Listed: Tor named `relay` among its SOCKS listeners.
  bool listensAtRelay() const { return listensAtRelay_; }

  Stage stage() const { return stage_; }
  // Following: authenticated, the events asked for.
  bool ready() const { return stage_ == Stage::AskingPhase || stage_ == Stage::Following; }

 private:
  std::string fail();

  AuthCookie cookie_;
  SafeCookieExchange exchange_;
  HmacSha256& hmac_;
  Stage stage_ = Stage::AskingInfo;
  RelayAddress relay_;
  bool listensAtRelay_ = false;
};

// The answer to "GETINFO net/listeners/socks" names this address (its
// quoted list of "host:port", an IPv6 host in brackets).
bool socksListenersName(const ControlReply& reply, const RelayAddress& relay);

}  // namespace relay
