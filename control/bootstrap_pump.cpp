#include "control/bootstrap_pump.h"

#include <algorithm>
#include <utility>

#include "control/bootstrap_status.h"
#include "control/transport_news.h"

namespace relay {
namespace {

// Tor starts an ended transport again each second: ended this often, it
// keeps ending.
constexpr unsigned kTransportEndsMax = 3;
// Tor launches a transport on its once-a-second tick (1.0 to 1.15 s after
// the switch, measured). One program serves the bundle's transports, and a
// switch that changes its set makes Tor end it and start it again only at
// its next change of options: the same switch, sent again, is that change.
constexpr std::uint64_t kTransportLaunchMs = 3000;

bool sameProgram(std::string_view named, std::string_view program) {
  if (named.size() < program.size()) return false;
  const std::string_view tail = named.substr(named.size() - program.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if ((tail[i] | 0x20) != (program[i] | 0x20)) return false;
  }
  return named.size() == program.size() || named[named.size() - program.size() - 1] == '\\' ||
         named[named.size() - program.size() - 1] == '/';
}

}  // namespace

BootstrapPump::BootstrapPump(std::uint64_t launchedAt, const RelayAddress& relay, std::optional<WayPlan> plan)
    : watch_(launchedAt, plan ? plan->bounds() : StallBounds{}), relay_(relay), plan_(std::move(plan)) {}

void BootstrapPump::channelFound(const AuthCookie& cookie, const Nonce& clientNonce, HmacSha256& hmac) {
  session_.emplace(cookie, clientNonce, hmac, relay_, plan_.has_value());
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
    if (!wasReady && session_->ready()) {
      watch_.controlReady(now);
      send += followWay(now);
    }
    if (status) seen(*status, now);
    if (const std::optional<bool> taken = session_->takeSwitchAnswer(); taken && plan_) {
      if (*taken) {
        plan_->switchTaken();
        if (plan_->current() != Way::Direct && !launchAskedAgain_) launchDueAt_ = now + kTransportLaunchMs;
      } else {
        WayTried refused;
        refused.end = WayEnd::Refused;
        send += wayEnded(refused, now);
      }
    }
  }
  if (session_->failure() == ControlSession::Failure::Broken) watch_.controlClosed();
  for (const ControlReply& event : reader_.takeEvents()) {
    // Only once the talk is ready: before, an event is nobody's answer.
    if (!session_->ready()) continue;
    if (const std::optional<BootstrapStatus> status = bootstrapOfEvent(event)) {
      // Problems of a way left behind (a direct try still in flight) are not
      // the current way's.
      if (status->problem && plan_ && !plan_->currentWayAt(status->hostAddress)) continue;
      seen(*status, now);
    } else if (const std::optional<std::string> launched = launchedTransportOf(event)) {
      if (plan_ && plan_->currentWayCarriedBy(*launched)) launchDueAt_.reset();
    } else {
      send += transportNews(event, now);
    }
  }
  send += tick(now);
  return outcome() == Outcome::Waiting ? send : std::string();
}

void BootstrapPump::seen(const BootstrapStatus& status, std::uint64_t now) {
  latest_ = status;
  watch_.seen(status, now);
}

// Ready: the user's own bridges leave the way to them; else the first way,
// when it is not direct, is asked for at once.
std::string BootstrapPump::followWay(std::uint64_t now) {
  if (!plan_ || wayBegun_) return {};
  wayBegun_ = true;
  if (session_->ownBridges()) {
    plan_.reset();
    watch_ = BootstrapWatch::following(now, StallBounds{});
    return {};
  }
  const std::optional<std::string> command = plan_->currentCommand();
  return command ? session_->send(*command) : std::string();
}

std::optional<std::uint64_t> BootstrapPump::nextDecisionAt() const {
  const std::optional<std::uint64_t> watched = watch_.nextDecisionAt();
  if (!launchDueAt_) return watched;
  return watched ? std::min(*watched, *launchDueAt_) : launchDueAt_;
}

std::string BootstrapPump::tick(std::uint64_t now) {
  std::string send;
  if (launchDueAt_ && now >= *launchDueAt_ && outcome() == Outcome::Waiting) {
    launchDueAt_.reset();
    launchAskedAgain_ = true;
    if (const std::optional<std::string> command = plan_->currentCommand()) send = session_->send(*command);
  }
  return send + watchTick(now);
}

std::string BootstrapPump::watchTick(std::uint64_t now) {
  watch_.tick(now);
  if (!plan_ || !wayBegun_ || watch_.outcome() != BootstrapWatch::Outcome::Stalled) return {};
  WayTried stalled;
  const std::optional<BootstrapStatus>& problem = watch_.problem();
  if (problem && problem->reason == "PT_MISSING") {
    stalled.end = WayEnd::TransportMissing;
  } else if (problem && problem->recommendation == Recommendation::Warn) {
    stalled.end = WayEnd::Warned;
  }
  return wayEnded(stalled, now);
}

std::string BootstrapPump::transportNews(const ControlReply& event, std::uint64_t now) {
  if (!plan_ || !wayBegun_ || plan_->current() == Way::Direct) return {};
  const std::optional<TransportNews> news = transportNewsOf(event);
  if (!news) return {};
  WayTried ended;
  switch (news->kind) {
    case TransportNews::Kind::BridgeUnreachable:
      // Only a bridge behind a transport is reached through it; snowflake's
      // rendezvous speaks for itself.
      if (plan_->current() == Way::Snowflake) return {};
      ended.end = WayEnd::BridgeUnreachable;
      break;
    case TransportNews::Kind::BrokerUnreachable:
      if (plan_->current() != Way::Snowflake) return {};
      ended.end = WayEnd::BrokerUnreachable;
      break;
    case TransportNews::Kind::NotStarted:
      if (!sameProgram(news->program, plan_->currentProgram())) return {};
      ended.end = WayEnd::TransportMissing;
      break;
    case TransportNews::Kind::Ended:
      if (!sameProgram(news->program, plan_->currentProgram()) || ++transportEnds_ < kTransportEndsMax) return {};
      ended.end = WayEnd::TransportEnds;
      ended.status = news->status;
      break;
  }
  return wayEnded(ended, now);
}

std::string BootstrapPump::wayEnded(WayTried ended, std::uint64_t now) {
  if (!plan_) return {};
  ended.where = latest_;
  ended.quietMs = watch_.stalledForMs();
  const std::optional<std::string> next = plan_->leave(std::move(ended));
  // Every way tried: the stall stands, with the ways in it.
  if (!next) {
    if (watch_.outcome() == BootstrapWatch::Outcome::Waiting) watch_.stall(now);
    return {};
  }
  transportEnds_ = 0;
  launchDueAt_.reset();
  launchAskedAgain_ = false;
  watch_ = BootstrapWatch::following(now, plan_->bounds());
  return session_->send(*next);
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
