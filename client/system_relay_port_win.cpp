#include "client/system_relay_port_win.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "client/client_presence.h"
#include "client/listener_table_win.h"
#include "client/port_probe_win.h"
#include "client/toolhelp_win.h"
#include "resources/texts.h"

namespace relay {
namespace {

// A real client needs a moment to open its port.
constexpr ULONGLONG kRelayWaitMs = kRelayWaitSeconds * 1000;
// A wait this long shows in the tray's tip.
constexpr ULONGLONG kWaitShownAfterMs = 700;
// While the port is closed a new connection is tried this often.
constexpr ULONGLONG kRetryMs = 20;
// Before the launch: a port that answers does so at once.
constexpr ULONGLONG kPortCheckMs = 500;
// An ended client's port is let go within moments (a client that ends its
// own children as it goes may take a little longer); looked at this often.
constexpr ULONGLONG kPortLetGoMs = 5000;
constexpr DWORD kPortLookMs = 50;

// The owner of the listener that takes a connection to the relay, as the
// system names it: none when it names none (Wine) or cannot be asked.
std::optional<std::uint32_t> namedOwner(const RelayAddress& relay) {
  std::vector<Listener> listeners;
  if (!readListeners(relay, listeners)) return std::nullopt;
  const std::optional<std::uint32_t> owner = listenerOwner(listeners.data(), listeners.size(), relay);
  return owner && *owner != 0 ? owner : std::nullopt;
}

}  // namespace

bool SystemRelayPort::portAnswers(const RelayAddress& relay) {
  PortProbe probe;
  probe.attempt(relay, false);
  const ULONGLONG deadline = GetTickCount64() + kPortCheckMs;
  while (probe.inFlight() && !probe.connected()) {
    const ULONGLONG left = msUntil(deadline);
    if (left == 0 || window_.waitForAny(probe.events(), probe.eventCount(), static_cast<DWORD>(left)) < 0) break;
    probe.service();
  }
  return probe.connected();
}

bool SystemRelayPort::portStillAnswers(const RelayAddress& relay) {
  const ULONGLONG deadline = GetTickCount64() + kPortLetGoMs;
  for (;;) {
    if (!portAnswers(relay)) return false;
    if (msUntil(deadline) == 0) return true;
    window_.waitForAny(nullptr, 0, kPortLookMs);
  }
}

PortHolder SystemRelayPort::portHolder(const RelayAddress& relay) {
  const std::optional<std::uint32_t> owner = namedOwner(relay);
  if (!owner) return PortHolder::Unknown;
  ToolHelpProcessList processes;
  // Another running copy's client holds it as another program would.
  return processIsLeftoverClient(processes, *owner, thisProgram()) ? PortHolder::Client : PortHolder::Foreign;
}

bool SystemRelayPort::foreignListener(const RelayAddress& relay) {
  const std::optional<std::uint32_t> owner = namedOwner(relay);
  return owner && !client_.launchedOrItsChild(*owner);
}

RelayWait SystemRelayPort::waitForRelay(const RelayAddress& relay) {
  abandoned_ = false;
  PortProbe probe;
  const ULONGLONG begun = GetTickCount64();
  const ULONGLONG deadline = begun + kRelayWaitMs;
  bool tipShown = false;
  ULONGLONG nextAttempt = begun;
  RelayWait result{RelayWait::Outcome::TimedOut, 0};
  HANDLE objects[PortProbe::kMaxInFlight + 1];
  for (;;) {
    if (abandoned_) {
      result.outcome = RelayWait::Outcome::Abandoned;
      break;
    }
    // An answer counts only while the launched client runs.
    if (const ClientStatus status = client_.clientStatus(); !status.running) {
      result = {RelayWait::Outcome::ClientEnded, status.exitCode};
      break;
    }
    if (probe.greeted()) {
      result.outcome = foreignListener(relay) ? RelayWait::Outcome::ForeignAnswered : RelayWait::Outcome::Answered;
      break;
    }
    const ULONGLONG left = msUntil(deadline);
    if (left == 0) break;
    const ULONGLONG waited = GetTickCount64() - begun;
    if (!tipShown && waited >= kWaitShownAfterMs) {
      window_.showStatus(texts::kWaitingForClient);
      tipShown = true;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= nextAttempt) {
      probe.attempt(relay, true);
      nextAttempt = now + kRetryMs;
    }
    DWORD count = probe.eventCount();
    std::copy(probe.events(), probe.events() + count, objects);
    if (client_.process() != nullptr) objects[count++] = client_.process();
    // The short wake-up lasts only as long as this wait: idle stays idle.
    const ULONGLONG nap = std::min(left, nextAttempt > now ? nextAttempt - now : 0);
    window_.waitForAny(objects, count, static_cast<DWORD>(nap));
    probe.service();
  }
  // On an answer the bootstrap's tip follows this one, with no caption between.
  if (tipShown && result.outcome != RelayWait::Outcome::Answered) window_.showStatus({});
  return result;
}

}  // namespace relay
