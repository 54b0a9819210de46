#include "ways/bootstrap_pump.h"

#include <algorithm>
#include <utility>

#include "control/bootstrap_status.h"
#include "ways/transport_news.h"

namespace relay {
namespace {

// Tor starts an ended transport again each second: ended this often, it
// keeps ending.
constexpr unsigned kTransportEndsMax = 3;
// Snowflake asks its broker again every 10 s: a broker that failed twice
// running is not a passing fault.
constexpr unsigned kBrokerFailuresMax = 2;
// Tor launches a transport on its once-a-second tick (1.0 to 1.15 s after
// the switch, measured). One program serves the bundle's transports, and a
// switch that changes its set makes Tor end it and start it again only at
// its next change of options: the same switch, sent again, is that change.
constexpr std::uint64_t kTransportLaunchMs = 3000;
constexpr std::string_view kPluginOption = "ClientTransportPlugin=";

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
  // In the order Tor sent them: progress that came before a switch's answer
  // came before Tor took the switch. Once decided, the rest is not the start's.
  for (const ControlReply& message : reader_.takeAll()) {
    send += message.status == kEventStatus ? event(message, now) : reply(message, now);
    if (outcome() != Outcome::Waiting) break;
  }
  if (session_->failure() == ControlSession::Failure::Broken) watch_.controlClosed();
  send += due(now);
  return decided(std::move(send));
}

std::string BootstrapPump::reply(const ControlReply& reply, std::uint64_t now) {
  std::optional<BootstrapStatus> status;
  const bool wasReady = session_->ready();
  std::string send = session_->replied(reply, status);
  if (!wasReady && session_->ready()) {
    watch_.controlReady(now);
    send += followWay(now);
  }
  if (status) seen(*status, now);
  if (const std::optional<ControlSession::SwitchAnswer> answer = session_->takeSwitchAnswer(); answer && plan_) {
    send += switchAnswered(*answer, now);
  }
  return send;
}

std::string BootstrapPump::event(const ControlReply& event, std::uint64_t now) {
  // Only once the talk is ready: before, an event is nobody's answer.
  if (!session_->ready()) return {};
  if (const std::optional<BootstrapStatus> status = bootstrapOfEvent(event)) {
    if (status->problem) return problem(*status, now);
    seen(*status, now);
    return {};
  }
  if (const std::optional<std::string> launched = launchedTransportOf(event)) {
    if (plan_ && plan_->currentWayCarriedBy(*launched)) {
      launchDueAt_.reset();
      watch_.stirred(now);
    }
    return {};
  }
  return transportNews(event, now);
}

std::string BootstrapPump::switchTo(const std::string& command) {
  const int tag = static_cast<int>(switches_.size());
  switches_.push_back({plan_->current(), command.find(kPluginOption) != std::string::npos});
  return session_->send(command, tag);
}

// Each answer is its own switch's: one for a way already left changes
// nothing but where Tor stands.
std::string BootstrapPump::switchAnswered(const ControlSession::SwitchAnswer& answer, std::uint64_t now) {
  const SwitchSent& sent = switches_[static_cast<std::size_t>(answer.tag)];
  const bool current = sent.way == plan_->current();
  if (answer.taken) {
    carrying_ = sent.way;
    if (sent.plugins) plan_->switchTaken();
    if (current && sent.way != Way::Direct && !launchAskedAgain_) launchDueAt_ = now + kTransportLaunchMs;
    return {};
  }
  if (!current || answer.tag + 1 != static_cast<int>(switches_.size())) return {};
  WayTried refused;
  refused.end = WayEnd::Refused;
  return wayEnded(refused, now);
}

std::string BootstrapPump::decided(std::string send) {
  switch (outcome()) {
    case Outcome::Waiting:
      sentSwitch_ = session_ ? session_->switchInFlight() : std::nullopt;
      return send;
    case Outcome::Done: {
      // Through on the way before a switch Tor has yet to take: that switch
      // is undone, so the client stays on the way that carried it.
      const std::optional<int> inFlight = session_->switchInFlight();
      if (!plan_ || wayBackSent_ || !inFlight || inFlight != sentSwitch_ ||
          switches_[static_cast<std::size_t>(*inFlight)].way == carrying_) {
        return {};
      }
      wayBackSent_ = true;
      return plan_->commandFor(carrying_);
    }
    default:
      return {};
  }
}

void BootstrapPump::seen(const BootstrapStatus& status, std::uint64_t now) {
  latest_ = status;
  watch_.seen(status, now);
  // Progress that comes while a switch waits for its answer is still the
  // way before's.
  if (status.problem) {
    wayProblem_ = status;
  } else if (!session_ || !session_->switching()) {
    if (!wayReached_ || status.progress > wayReached_->progress) wayReached_ = status;
  }
}

std::string BootstrapPump::problem(const BootstrapStatus& status, std::uint64_t now) {
  if (!plan_ || !wayBegun_) {
    seen(status, now);
    return {};
  }
  if (plan_->current() == Way::Direct) {
    if (!plan_->namesAnotherWay(status.hostAddress, status.hostId)) seen(status, now);
    return {};
  }
  const std::optional<std::size_t> bridge = plan_->currentBridgeNamed(status.hostAddress, status.hostId);
  if (!bridge) return {};
  seen(status, now);
  // Snowflake's bridge is reached through whichever proxy the broker finds:
  // its failures are the broker's to tell.
  if (plan_->current() == Way::Snowflake) return {};
  return bridgeFailed(*bridge, WayEnd::Warned, now);
}

std::string BootstrapPump::bridgeFailed(std::size_t bridge, WayEnd end, std::uint64_t now) {
  if (!plan_->bridgeFailed(bridge)) return {};
  WayTried ended;
  ended.end = end;
  return wayEnded(ended, now);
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
  return command ? switchTo(*command) : std::string();
}

std::optional<std::uint64_t> BootstrapPump::nextDecisionAt() const {
  const std::optional<std::uint64_t> watched = watch_.nextDecisionAt();
  if (!launchDueAt_) return watched;
  return watched ? std::min(*watched, *launchDueAt_) : launchDueAt_;
}

std::string BootstrapPump::tick(std::uint64_t now) { return decided(due(now)); }

std::string BootstrapPump::due(std::uint64_t now) {
  std::string send;
  if (launchDueAt_ && now >= *launchDueAt_ && outcome() == Outcome::Waiting) {
    launchDueAt_.reset();
    launchAskedAgain_ = true;
    if (const std::optional<std::string> command = plan_->currentCommand()) send = switchTo(*command);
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
  } else if (noProxies_) {
    stalled.end = WayEnd::NoProxies;
  } else if (problem && problem->recommendation == Recommendation::Warn) {
    stalled.end = WayEnd::Warned;
  }
  return wayEnded(stalled, now);
}

std::string BootstrapPump::transportNews(const ControlReply& event, std::uint64_t now) {
  if (!plan_ || !wayBegun_ || plan_->current() == Way::Direct) return {};
  const std::optional<TransportNews> news = transportNewsOf(event);
  if (!news) return {};
  const bool snowflake = plan_->current() == Way::Snowflake;
  WayTried ended;
  switch (news->kind) {
    case TransportNews::Kind::BridgeUnreachable: {
      const std::optional<std::size_t> bridge = plan_->currentBridgeNamed(news->peer, news->identity);
      if (snowflake || !bridge) return {};
      return bridgeFailed(*bridge, WayEnd::BridgeUnreachable, now);
    }
    case TransportNews::Kind::BridgeDescribed:
      if (plan_->currentBridgeNamed({}, news->identity)) watch_.stirred(now);
      return {};
    case TransportNews::Kind::NoProxies:
      noProxies_ = noProxies_ || snowflake;
      return {};
    case TransportNews::Kind::BrokerUnreachable:
      if (!snowflake || ++brokerFailures_ < kBrokerFailuresMax) return {};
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
  if (!plan_ || plan_->everyWayTried()) return {};
  ended.reached = std::exchange(wayReached_, std::nullopt);
  ended.problem = std::exchange(wayProblem_, std::nullopt);
  ended.quietMs = watch_.stalledForMs();
  const std::optional<std::string> next = plan_->leave(std::move(ended));
  // Every way tried: the stall stands, with the ways in it.
  if (!next) {
    if (watch_.outcome() == BootstrapWatch::Outcome::Waiting) watch_.stall(now);
    return {};
  }
  transportEnds_ = 0;
  brokerFailures_ = 0;
  noProxies_ = false;
  launchDueAt_.reset();
  launchAskedAgain_ = false;
  watch_ = BootstrapWatch::following(now, plan_->bounds());
  return switchTo(*next);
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
