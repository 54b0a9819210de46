/*
 * Decides from Tor's bootstrap statuses and a monotonic millisecond clock when the wait for
 * bootstrap ends, and why. Until the channel is ready only the launch time counts, against
 * kControlWaitMs. After that, progressAt_ marks the last rise in progress or sign of life,
 * warnedAt_ the first Warn since then, and readyAt_ anchors the first-relay bound. tick and
 * nextDecisionAt read these marks the same way, so calling tick at nextDecisionAt decides on time.
 * Once decide has set an outcome, every entry point returns it unchanged.
 */
#include "control/bootstrap_watch.h"

#include <algorithm>
#include <string_view>

namespace relay {
namespace {

// A clock that went back counts as no time passed.
std::uint64_t since(std::uint64_t then, std::uint64_t now) { return now > then ? now - then : 0; }

// The phases before Tor holds a connection to any relay.
constexpr std::string_view kConnectingTags[] = {"starting", "conn_pt", "conn_proxy", "conn",
                                                "ap_conn_pt", "ap_conn_proxy", "ap_conn"};

// An empty tag, as before any status came, counts as connecting; any tag outside the list does
// not.
bool connecting(std::string_view tag) {
  if (tag.empty()) return true;
  for (std::string_view connectingTag : kConnectingTags) {
    if (tag == connectingTag) return true;
  }
  return false;
}

}  // namespace

// Launch and readiness both fall at now, so the quiet and first-relay bounds count from the moment
// of following.
BootstrapWatch BootstrapWatch::following(std::uint64_t now, const StallBounds& bounds) {
  BootstrapWatch watch(now, bounds);
  watch.controlFound();
  watch.controlReady(now);
  return watch;
}

void BootstrapWatch::controlReady(std::uint64_t now) {
  // Only the first call counts: seen calls this on every status, and a later readyAt_ would push
  // the first-relay bound back.
  if (ready_ || outcome_ != Outcome::Waiting) return;
  ready_ = true;
  readyAt_ = now;
  progressAt_ = now;
}

BootstrapWatch::Outcome BootstrapWatch::seen(const BootstrapStatus& status, std::uint64_t now) {
  if (outcome_ != Outcome::Waiting) return outcome_;
  controlReady(now);
  latest_ = status;
  // highest_ starts at -1, so a first status even at 0 % counts as progress; a repeat of the same
  // figure does not restart the quiet wait.
  if (status.progress > highest_) {
    highest_ = status.progress;
    progressAt_ = now;
    warnedAt_.reset();
    problem_.reset();
  }
  // 100 % wins even over a problem carried in the same status.
  if (status.progress >= kBootstrapDone) return decide(Outcome::Done);
  if (status.problem) {
    problem_ = status;
    // Ignore means Tor is still trying as planned: never a failure by itself.
    if (status.recommendation == Recommendation::Warn && !warnedAt_) warnedAt_ = now;
  }
  // With progress at 10 000, a warning at 50 000, warnedMs 30 000 and quietMs 240 000, tick stalls
  // at 80 000.
  return tick(now);
}

void BootstrapWatch::stirred(std::uint64_t now) {
  if (ready_ && outcome_ == Outcome::Waiting) progressAt_ = now;
}

BootstrapWatch::Outcome BootstrapWatch::controlClosed() {
  if (outcome_ != Outcome::Waiting) return outcome_;
  // A found port file is enough for ControlLost; only a channel never found gives NoControl.
  return decide(ready_ || found_ ? Outcome::ControlLost : Outcome::NoControl);
}

BootstrapWatch::Outcome BootstrapWatch::stall(std::uint64_t now) {
  if (outcome_ != Outcome::Waiting) return outcome_;
  stalledForMs_ = since(progressAt_, now);
  return decide(Outcome::Stalled);
}

BootstrapWatch::Outcome BootstrapWatch::tick(std::uint64_t now) {
  if (outcome_ != Outcome::Waiting) return outcome_;
  if (!ready_) {
    // Launched at 1 000, a tick at 30 999 still waits; at 31 000 it decides.
    if (since(launchedAt_, now) < kControlWaitMs) return outcome_;
    return decide(found_ ? Outcome::ControlSilent : Outcome::NoControl);
  }
  const std::uint64_t quiet = since(progressAt_, now);
  const bool warnedLongEnough = warnedAt_ && since(*warnedAt_, now) >= bounds_.warnedMs;
  // While a first relay is sought, any warning ends the wait at once; without one it ends
  // firstRelayMs after readiness.
  const bool noRelay = bounds_.firstRelayMs && connecting(latest_.tag) &&
                       (warnedAt_ || since(readyAt_, now) >= *bounds_.firstRelayMs);
  if (warnedLongEnough || noRelay || quiet >= bounds_.quietMs) {
    // The quiet time is recorded even when the warning or first-relay bound decided.
    stalledForMs_ = quiet;
    return decide(Outcome::Stalled);
  }
  return outcome_;
}

std::optional<std::uint64_t> BootstrapWatch::nextDecisionAt() const {
  if (outcome_ != Outcome::Waiting) return std::nullopt;
  if (!ready_) return launchedAt_ + kControlWaitMs;
  // The earliest of the bounds that tick checks: 250 000 and 80 000 in the example above give 80
  // 000.
  std::uint64_t next = progressAt_ + bounds_.quietMs;
  if (warnedAt_) next = std::min(next, *warnedAt_ + bounds_.warnedMs);
  if (bounds_.firstRelayMs && connecting(latest_.tag)) next = std::min(next, readyAt_ + *bounds_.firstRelayMs);
  return next;
}

BootstrapWatch::Outcome BootstrapWatch::decide(Outcome outcome) {
  outcome_ = outcome;
  return outcome_;
}

}  // namespace relay
