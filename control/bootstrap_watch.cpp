#include "control/bootstrap_watch.h"

#include <algorithm>

namespace relay {
namespace {

// A clock that went back counts as no time passed.
std::uint64_t since(std::uint64_t then, std::uint64_t now) { return now > then ? now - then : 0; }

}  // namespace

void BootstrapWatch::controlReady(std::uint64_t now) {
  if (ready_ || outcome_ != Outcome::Waiting) return;
  ready_ = true;
  progressAt_ = now;
}

BootstrapWatch::Outcome BootstrapWatch::seen(const BootstrapStatus& status, std::uint64_t now) {
  if (outcome_ != Outcome::Waiting) return outcome_;
  controlReady(now);
  latest_ = status;
  if (status.progress > highest_) {
    highest_ = status.progress;
    progressAt_ = now;
    warnedAt_.reset();
    problem_.reset();
  }
  if (status.progress >= kBootstrapDone) return decide(Outcome::Done);
  if (status.problem) {
    problem_ = status;
    // Ignore means Tor is still trying as planned: never a failure by itself.
    if (status.recommendation == Recommendation::Warn && !warnedAt_) warnedAt_ = now;
  }
  return tick(now);
}

BootstrapWatch::Outcome BootstrapWatch::controlClosed() {
  if (outcome_ != Outcome::Waiting) return outcome_;
  return decide(ready_ || found_ ? Outcome::ControlLost : Outcome::NoControl);
}

BootstrapWatch::Outcome BootstrapWatch::tick(std::uint64_t now) {
  if (outcome_ != Outcome::Waiting) return outcome_;
  if (!ready_) {
    if (since(launchedAt_, now) < kControlWaitMs) return outcome_;
    return decide(found_ ? Outcome::ControlSilent : Outcome::NoControl);
  }
  const std::uint64_t quiet = since(progressAt_, now);
  const bool warnedLongEnough = warnedAt_ && since(*warnedAt_, now) >= kWarnedStallMs;
  if (warnedLongEnough || quiet >= kQuietStallMs) {
    stalledForMs_ = quiet;
    return decide(Outcome::Stalled);
  }
  return outcome_;
}

std::optional<std::uint64_t> BootstrapWatch::nextDecisionAt() const {
  if (outcome_ != Outcome::Waiting) return std::nullopt;
  if (!ready_) return launchedAt_ + kControlWaitMs;
  const std::uint64_t quietEnds = progressAt_ + kQuietStallMs;
  return warnedAt_ ? std::min(quietEnds, *warnedAt_ + kWarnedStallMs) : quietEnds;
}

BootstrapWatch::Outcome BootstrapWatch::decide(Outcome outcome) {
  outcome_ = outcome;
  return outcome_;
}

}  // namespace relay
