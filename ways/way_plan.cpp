/*
 * Orders the ways to try on one running client and moves through them as each fails. A remembered
 * bridge way whose program exists comes first, then direct, then the bundle's bridge ways in its
 * order. at_ indexes order_. A way whose program file is missing is recorded as tried with
 * ProgramMissing and never asked for. For the current way the class builds Tor's command, the
 * stall bounds and the program's path. It matches bridges named in Tor's news and counts their
 * failures until all have failed. leave is the only step forward, and once every way is used it
 * gives none.
 */
#include "ways/way_plan.h"

#include <utility>

#include "ways/bridge_commands.h"
#include "control/tor_control_commands.h"

namespace relay {

WayPlan::WayPlan(BundleOffer offer, std::optional<Way> remembered) : offer_(std::move(offer)) {
  // A remembered way whose program has gone is simply not tried first.
  if (remembered && *remembered != Way::Direct && bridgeWay(*remembered) && programFound(*remembered)) {
    order_.push_back(*remembered);
  }
  order_.push_back(Way::Direct);
  for (const BridgeWay& way : offer_.bundle.ways) {
    // Only the way put first is skipped. A remembered obfs4 with snowflake, obfs4 and meek offered
    // gives obfs4, direct, snowflake, meek.
    if (order_.front() != way.way) order_.push_back(way.way);
  }
}

const BridgeWay* WayPlan::bridgeWay(Way way) const {
  for (const BridgeWay& offered : offer_.bundle.ways) {
    if (offered.way == way) return &offered;
  }
  return nullptr;
}

bool WayPlan::programFound(Way way) const {
  for (std::size_t i = 0; i < offer_.bundle.ways.size(); ++i) {
    if (offer_.bundle.ways[i].way == way) return i < offer_.programFound.size() && offer_.programFound[i];
  }
  // Direct needs no program, so it counts as found. A way not offered counts as missing, as does
  // one with no flag.
  return way == Way::Direct;
}

bool WayPlan::directLeft() const {
  for (const WayTried& tried : tried_) {
    if (tried.way == Way::Direct) return true;
  }
  return false;
}

std::optional<std::string> WayPlan::currentCommand() const {
  // None while the current way is direct or not offered.
  if (!bridgeWay(current())) return std::nullopt;
  return commandFor(current());
}

std::string WayPlan::commandFor(Way way) const {
  const BridgeWay* bridges = bridgeWay(way);
  if (!bridges) return std::string(commands::kUseDirect);
  // Once pluginsGiven_ is set, an empty plugin list goes with the bridges.
  return useBridgesCommand(pluginsGiven_ ? std::vector<std::string>() : offer_.bundle.plugins, bridges->bridges);
}

std::size_t WayPlan::position() const {
  std::size_t runnable = 0;
  // Counts only runnable ways up to the current one. For direct, snowflake (missing), obfs4,
  // standing at obfs4 gives position 2 of a count of 2.
  for (std::size_t i = 0; i <= at_; ++i) runnable += programFound(order_[i]) ? 1 : 0;
  return runnable;
}

std::size_t WayPlan::count() const {
  std::size_t runnable = 0;
  for (Way way : order_) runnable += programFound(way) ? 1 : 0;
  return runnable;
}

bool WayPlan::wayStillToTry() const {
  // Skips ways whose program is missing, as leave does.
  for (std::size_t next = at_ + 1; next < order_.size(); ++next) {
    if (programFound(order_[next])) return true;
  }
  return false;
}

// A bridge way's own failures are its bridges' (charged one by one), so
// Tor's warning, which counts every way's, decides nothing by itself there.
StallBounds WayPlan::bounds() const {
  switch (current()) {
    case Way::Snowflake:
      return {kSnowflakeQuietMs, kSnowflakeQuietMs, std::nullopt};
    case Way::Obfs4:
      return {kObfs4QuietMs, kObfs4QuietMs, std::nullopt};
    case Way::Meek:
      return {kMeekQuietMs, kMeekQuietMs, std::nullopt};
    case Way::Direct:
    default:
      // Only a way still to try makes shorter bounds worth having.
      if (!wayStillToTry()) return {kQuietStallMs, kWarnedStallMs, std::nullopt};
      return {kDirectQuietMs, kWarnedStallMs, kFirstRelayMs};
  }
}

std::string WayPlan::currentProgram() const {
  const BridgeWay* way = bridgeWay(current());
  return way ? way->program : std::string();
}

std::wstring WayPlan::currentProgramPath() const {
  const std::string name = currentProgram();
  // offer_.folder ends in a backslash, so the name is appended directly.
  return name.empty() ? std::wstring() : offer_.folder + std::wstring(name.begin(), name.end());
}

bool WayPlan::currentWayCarriedBy(std::string_view transport) const {
  const BridgeWay* way = bridgeWay(current());
  if (!way) return false;
  for (const BridgeLine& bridge : way->bridges) {
    if (bridge.transport == transport) return true;
  }
  return false;
}

std::optional<std::size_t> WayPlan::currentBridgeNamed(std::string_view peer, std::string_view identity) const {
  const BridgeWay* way = bridgeWay(current());
  if (!way) return std::nullopt;
  for (std::size_t i = 0; i < way->bridges.size(); ++i) {
    // A bridge matches by its address or its identity, whichever the news carries, and the first
    // match is the one charged.
    if (way->bridges[i].isAt(peer) || way->bridges[i].hasIdentity(identity)) return i;
  }
  return std::nullopt;
}

bool WayPlan::namesAnotherWay(std::string_view peer, std::string_view identity) const {
  // Looks at the bridges of every offered way except the current one.
  for (const BridgeWay& way : offer_.bundle.ways) {
    if (way.way == current()) continue;
    for (const BridgeLine& bridge : way.bridges) {
      if (bridge.isAt(peer) || bridge.hasIdentity(identity)) return true;
    }
  }
  return false;
}

bool WayPlan::bridgeFailed(std::size_t bridge) {
  const BridgeWay* way = bridgeWay(current());
  if (!way || bridge >= way->bridges.size()) return false;
  // The flags are sized to the current way's bridges and cleared by leave. The result is therefore
  // true only once every bridge of this way has failed, and a repeated failure of one bridge
  // changes nothing.
  bridgesFailed_.resize(way->bridges.size());
  bridgesFailed_[bridge] = true;
  for (bool failed : bridgesFailed_) {
    if (!failed) return false;
  }
  return true;
}

std::optional<std::string> WayPlan::leave(WayTried ended) {
  if (everyWayTried_) return std::nullopt;
  bridgesFailed_.clear();
  ended.way = current();
  // The caller's program wins; otherwise the current way's path is filled in, empty for direct.
  if (ended.program.empty()) ended.program = currentProgramPath();
  tried_.push_back(std::move(ended));
  // A transport whose program is not there is never asked for.
  for (++at_; at_ < order_.size(); ++at_) {
    if (programFound(current())) {
      return commandFor(current());
    }
    // Each skipped way is recorded as well, so tried_ keeps the order of order_.
    WayTried missing;
    missing.way = current();
    missing.end = WayEnd::ProgramMissing;
    missing.program = currentProgramPath();
    tried_.push_back(std::move(missing));
  }
  // With nothing left, at_ rests on the last way so current() stays valid, and later calls return
  // none at once.
  at_ = order_.size() - 1;
  everyWayTried_ = true;
  return std::nullopt;
}

}  // namespace relay
