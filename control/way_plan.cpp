/*
 * Orders the ways of reaching the Tor network and steps through them. The constructor puts a
 * remembered bridge way first when its program exists, then Direct, then each offered bridge way.
 * leave records how the current way ended, skips ways whose program is missing, and returns the
 * control command that switches to the next. The other methods answer for the way at at_, from the
 * offer's bundle and its programFound flags.
 */
#include "control/way_plan.h"

#include <utility>

#include "control/bridge_commands.h"
#include "control/tor_control_commands.h"

namespace relay {

WayPlan::WayPlan(BundleOffer offer, std::optional<Way> remembered) : offer_(std::move(offer)) {
  // A remembered way whose program has gone is simply not tried first.
  if (remembered && *remembered != Way::Direct && bridgeWay(*remembered) && programFound(*remembered)) {
    order_.push_back(*remembered);
  }
  // Direct always follows any remembered way.
  order_.push_back(Way::Direct);
  for (const BridgeWay& way : offer_.bundle.ways) {
    // Only the way already placed first is skipped, so a remembered way is not tried twice.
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
    // programFound is indexed like bundle.ways; a flag beyond its end counts as not found.
    if (offer_.bundle.ways[i].way == way) return i < offer_.programFound.size() && offer_.programFound[i];
  }
  // Direct needs no program; a bridge way not in the bundle has none.
  return way == Way::Direct;
}

bool WayPlan::directLeft() const {
  for (const WayTried& tried : tried_) {
    if (tried.way == Way::Direct) return true;
  }
  return false;
}

std::optional<std::string> WayPlan::currentCommand() const {
  const BridgeWay* way = bridgeWay(current());
  if (!way) return std::nullopt;
  // When pluginsGiven_ is set, the plugins are left out and only the bridges are sent.
  return useBridgesCommand(pluginsGiven_ ? std::vector<std::string>() : offer_.bundle.plugins, way->bridges);
}

StallBounds WayPlan::bounds() const {
  switch (current()) {
    case Way::Snowflake:
      return {kSnowflakeQuietMs, 0, std::nullopt};
    case Way::Obfs4:
      return {kObfs4QuietMs, 0, std::nullopt};
    case Way::Meek:
      return {kMeekQuietMs, 0, std::nullopt};
    case Way::Direct:
    default:
      // Only a way still to try makes a first relay's bound worth having.
      return {kQuietStallMs, kWarnedStallMs,
              at_ + 1 < order_.size() ? std::optional<std::uint64_t>(kFirstRelayMs) : std::nullopt};
  }
}

std::string WayPlan::currentProgram() const {
  const BridgeWay* way = bridgeWay(current());
  return way ? way->program : std::string();
}

std::wstring WayPlan::currentProgramPath() const {
  const std::string name = currentProgram();
  // The narrow name is widened one character at a time and appended to the folder as is.
  return name.empty() ? std::wstring() : offer_.folder + std::wstring(name.begin(), name.end());
}

bool WayPlan::currentWayCarriedBy(std::string_view transport) const {
  const BridgeWay* way = bridgeWay(current());
  if (!way) return false;
  for (const std::string& bridge : way->bridges) {
    // A bridge line's first word is its transport.
    if (std::string_view(bridge).substr(0, bridge.find(' ')) == transport) return true;
  }
  return false;
}

bool WayPlan::currentWayAt(std::string_view hostAddress) const {
  const BridgeWay* way = bridgeWay(current());
  // With no bridge way or no address given, any address is accepted.
  if (!way || hostAddress.empty()) return true;
  for (const std::string& bridge : way->bridges) {
    // "<transport> <address:port> ...".
    const std::size_t at = bridge.find(' ') + 1;
    if (std::string_view(bridge).substr(at, bridge.find(' ', at) - at) == hostAddress) return true;
  }
  return false;
}

std::optional<std::string> WayPlan::leave(WayTried ended) {
  ended.way = current();
  if (ended.program.empty()) ended.program = currentProgramPath();
  tried_.push_back(std::move(ended));
  // A transport whose program is not there is never asked for.
  for (++at_; at_ < order_.size(); ++at_) {
    if (programFound(current())) {
      // Direct turns bridges off; a bridge way gets its plugins and bridges through
      // currentCommand.
      return current() == Way::Direct ? std::string(commands::kUseDirect) : currentCommand();
    }
    WayTried missing;
    missing.way = current();
    missing.end = WayEnd::ProgramMissing;
    missing.program = currentProgramPath();
    tried_.push_back(std::move(missing));
  }
  // at_ is kept on the last way so current() stays in range; none means no way is left.
  at_ = order_.size() - 1;
  return std::nullopt;
}

}  // namespace relay
