#include "control/bootstrap_pump.h"

#include "control/bootstrap_status.h"

namespace relay {

void BootstrapPump::channelFound(const AuthCookie& cookie, const Nonce& clientNonce, HmacSha256& hmac) {
  session_.emplace(cookie, clientNonce, hmac, relay_);
  watch_.controlFound();
}

std::string BootstrapPump::connected() { return session_ ? session_->start() : std::string(); }

std::string BootstrapPump::received(std::string_view bytes, std::uint64_t now) {
  if (!session_ || outcome() != Outcome::Waiting) return {};
  // Lines longer than any Tor sends, or bytes that are no reply: not Tor.
  if (!reader_.feed(bytes)) {
    watch_.controlClosed();
    return {};
  }
  std::string send;
  for (const ControlReply& reply : reader_.takeReplies()) {
    std::optional<BootstrapStatus> status;
    const bool wasReady = session_->ready();
    send += session_->replied(reply, status);
    if (!wasReady && session_->ready()) watch_.controlReady(now);
    if (status) watch_.seen(*status, now);
  }
  if (session_->failure() == ControlSession::Failure::Broken) watch_.controlClosed();
  for (const ControlReply& event : reader_.takeEvents()) {
    // Only once the talk is ready: before, an event is nobody's answer.
    if (!session_->ready()) continue;
    if (const std::optional<BootstrapStatus> status = bootstrapOfEvent(event)) watch_.seen(*status, now);
  }
  return outcome() == Outcome::Waiting ? send : std::string();
}

BootstrapPump::Outcome BootstrapPump::outcome() const {
  if (session_) {
    switch (session_->failure()) {
      case ControlSession::Failure::Unproven:
        return Outcome::Unproven;
      case ControlSession::Failure::Elsewhere:
        return Outcome::ListensElsewhere;
      default:
        break;
    }
  }
  switch (watch_.outcome()) {
    case BootstrapWatch::Outcome::Done:
      return Outcome::Done;
    case BootstrapWatch::Outcome::Stalled:
      return Outcome::Stalled;
    case BootstrapWatch::Outcome::NoControl:
      return Outcome::NoControl;
    case BootstrapWatch::Outcome::ControlLost:
      return Outcome::ControlLost;
    case BootstrapWatch::Outcome::ControlSilent:
      return Outcome::ControlSilent;
    case BootstrapWatch::Outcome::Waiting:
    default:
      return Outcome::Waiting;
  }
}

}  // namespace relay
