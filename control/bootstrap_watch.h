#pragma once

#include <cstdint>
#include <optional>

#include "control/bootstrap_status.h"

namespace relay {

// How long the start waits, in milliseconds of a monotonic clock. Figures
// from a real Tor 0.4.9 client measured on a private network:
//
// The control port answers 0.3 s after the launch; a hundred times that
// allows for a slow machine's first start of the client.
inline constexpr std::uint64_t kControlWaitMs = 30'000;
// Tor recommends warning only after ten failed tries, which took 18 s, 61 s
// and over 100 s: by then it has tried long enough, and half a minute more
// without progress lets one more try through.
inline constexpr std::uint64_t kWarnedStallMs = 30'000;
// Without Tor's word, a stall is no progress at all for twice the slowest
// warning seen, so that Tor's own verdict comes first wherever it gives one.
// Any progress starts the wait afresh: a slow link that moves is never cut off.
inline constexpr std::uint64_t kQuietStallMs = 240'000;

// How long one way into the network is given. Quiet: no progress at all.
// Warned: after Tor recommends a warning. FirstRelay: still connecting to a
// first relay, where other ways can be tried (none: no such bound); there,
// Tor's warning before any relay was reached ends the wait at once.
struct StallBounds {
  std::uint64_t quietMs = kQuietStallMs;
  std::uint64_t warnedMs = kWarnedStallMs;
  std::optional<std::uint64_t> firstRelayMs;
};

// Decides when the start's wait for Tor's bootstrap is over, fed with what
// Tor reports and the time. Once decided, the outcome stays.
class BootstrapWatch {
 public:
  // Done: Tor reached 100 %. Stalled: it stopped making progress.
  // NoControl: no control port was found (no port file came). ControlLost:
  // the channel found closed before Tor was through. ControlSilent: the
  // channel found did not come into use within kControlWaitMs.
  enum class Outcome { Waiting, Done, Stalled, NoControl, ControlLost, ControlSilent };

  explicit BootstrapWatch(std::uint64_t launchedAt, const StallBounds& bounds = {})
      : launchedAt_(launchedAt), bounds_(bounds) {}
  // A watch for a way taken once the channel is in use already.
  static BootstrapWatch following(std::uint64_t now, const StallBounds& bounds);

  // The client's port file came: from now on its channel must come into use.
  void controlFound() { found_ = true; }
  // Authenticated, Tor's status events asked for: the progress wait begins.
  void controlReady(std::uint64_t now);
  // A status, from an event or the bootstrap-phase answer.
  Outcome seen(const BootstrapStatus& status, std::uint64_t now);
  // The way showed it lives where Tor reports no progress (its transport
  // launched, a bridge's descriptor came): the quiet wait starts afresh.
  void stirred(std::uint64_t now);
  Outcome controlClosed();
  // Stalled now, whatever the bounds: every way in has been tried.
  Outcome stall(std::uint64_t now);
  // Decides on the bounds; call by nextDecisionAt() at the latest.
  Outcome tick(std::uint64_t now);

  Outcome outcome() const { return outcome_; }
  // When tick() could next decide; none once decided.
  std::optional<std::uint64_t> nextDecisionAt() const;

  // The latest status seen: where Tor stands or stopped.
  const BootstrapStatus& latest() const { return latest_; }
  // The last problem Tor reported since its last progress, if any.
  const std::optional<BootstrapStatus>& problem() const { return problem_; }
  // How long Tor had made no progress when the stall was decided.
  std::uint64_t stalledForMs() const { return stalledForMs_; }

 private:
  Outcome decide(Outcome outcome);

  std::uint64_t launchedAt_;
  StallBounds bounds_;
  bool found_ = false;
  bool ready_ = false;
  std::uint64_t readyAt_ = 0;
  std::uint64_t progressAt_ = 0;
  int highest_ = -1;
  std::optional<std::uint64_t> warnedAt_;
  BootstrapStatus latest_;
  std::optional<BootstrapStatus> problem_;
  std::uint64_t stalledForMs_ = 0;
  Outcome outcome_ = Outcome::Waiting;
};

}  // namespace relay
