#include "ways/system_tor_control_win.h"

#include <windows.h>
#include <versionhelpers.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ways/way_tips.h"
#include "control/control_connection_win.h"
#include "ways/bootstrap_pump.h"
#include "control/system_hmac_win.h"
#include "control/tor_control_commands.h"
#include "win/handles_win.h"

namespace relay {
namespace {

// The real client writes its port file before its SOCKS port answers; once
// that has answered, a file that has not come within this bound never will.
constexpr ULONGLONG kControlFileWaitMs = 2000;
// Looked for this often until then.
constexpr ULONGLONG kFileLookMs = 50;
// Neither file is long: anything longer is not the client's.
constexpr DWORD kFileReadLimit = 256;

std::optional<std::vector<std::uint8_t>> readSmallFile(const std::wstring& path) {
  const win::KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::vector<std::uint8_t> bytes(kFileReadLimit);
  DWORD got = 0;
  if (!file.valid() || !ReadFile(file.get(), bytes.data(), kFileReadLimit, &got, nullptr)) return std::nullopt;
  bytes.resize(got);
  return bytes;
}

std::optional<ControlEndpoint> endpointOf(const std::wstring& portFile) {
  const auto bytes = readSmallFile(portFile);
  if (!bytes) return std::nullopt;
  return controlEndpointOfFile(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

BootstrapWait::Outcome waitOutcome(BootstrapPump::Outcome outcome) {
  switch (outcome) {
    case BootstrapPump::Outcome::Done:
      return BootstrapWait::Outcome::Done;
    case BootstrapPump::Outcome::Stalled:
      return BootstrapWait::Outcome::Stalled;
    case BootstrapPump::Outcome::NoControl:
      return BootstrapWait::Outcome::NoControl;
    case BootstrapPump::Outcome::ControlSilent:
      return BootstrapWait::Outcome::ControlSilent;
    case BootstrapPump::Outcome::Unproven:
      return BootstrapWait::Outcome::Unproven;
    case BootstrapPump::Outcome::ListensElsewhere:
      return BootstrapWait::Outcome::ListensElsewhere;
    case BootstrapPump::Outcome::ControlLost:
    default:
      return BootstrapWait::Outcome::ControlLost;
  }
}

}  // namespace

// Everything a followed channel needs: the pump from the wait's start, the
// connection once the port is known.
struct ControlChannel {
  ControlChannel(std::uint64_t launchedAt, const RelayAddress& relay, std::optional<WayPlan> ways)
      : pump(launchedAt, relay, std::move(ways)) {}

  SystemHmacSha256 hmac;
  BootstrapPump pump;
  ControlConnection connection;

  // The port file and the cookie, once both have come; false while not yet.
  bool find(const ControlFiles& files) {
    const std::optional<ControlEndpoint> endpoint = endpointOf(files.portFile);
    const auto cookieBytes = endpoint ? readSmallFile(files.cookieFile) : std::nullopt;
    // Written after the port file: until then, looked for again.
    const std::optional<AuthCookie> cookie = cookieBytes ? cookieFromFile(*cookieBytes) : std::nullopt;
    if (!cookie) return false;
    Nonce nonce{};
    if (!hmac.random(nonce)) {
      pump.noControlPort();
      return true;
    }
    pump.channelFound(*cookie, nonce, hmac);
    if (!connection.connect(*endpoint)) pump.closed();
    return true;
  }
};

SystemTorControl::SystemTorControl(HostWindow& window, SystemClient& client) : window_(window), client_(client) {}

SystemTorControl::~SystemTorControl() = default;

BootstrapWait SystemTorControl::awaitBootstrap(const RelayAddress& relay, std::optional<WayPlan> ways) {
  abandoned_ = false;
  stopWatchingNetwork();
  const std::optional<ControlFiles> files = client_.controlFiles();
  const ULONGLONG begun = GetTickCount64();
  channel_ = std::make_unique<ControlChannel>(begun, relay, std::move(ways));
  BootstrapPump& pump = channel_->pump;
  ControlConnection& connection = channel_->connection;
  BootstrapWait result;
  bool decidedByTor = false;
  // What the tip shows: Tor's own word, once it has said anything.
  std::wstring shown;
  bool found = false;
  for (;;) {
    if (abandoned_) {
      result.outcome = BootstrapWait::Outcome::Abandoned;
      break;
    }
    if (const ClientStatus status = client_.clientStatus(); !status.running) {
      result.outcome = BootstrapWait::Outcome::ClientEnded;
      result.exitCode = status.exitCode;
      break;
    }
    const std::uint64_t now = GetTickCount64();
    const std::string afterTick = pump.tick(now);
    if (!afterTick.empty() && connection.open() && !connection.send(afterTick)) pump.closed();
    if (!files) {
      pump.noControlPort();
    } else if (!found) {
      found = channel_->find(*files);
      if (!found && now >= begun + kControlFileWaitMs) pump.noControlPort();
    }
    if (found && connection.open()) {
      std::string received;
      std::string send;
      if (connection.service(received)) send = pump.connected();
      if (!received.empty()) send += pump.received(received, now);
      if (!send.empty()) connection.send(send);
      if (!connection.open()) pump.closed();
    }
    if (pump.outcome() != BootstrapPump::Outcome::Waiting) {
      decidedByTor = true;
      break;
    }
    const BootstrapStatus& latest = pump.latest();
    // At 100 % the box follows at once: no tip that calls Tor still connecting.
    const std::wstring tip = latest.tag.empty() || latest.progress >= kBootstrapDone
                                 ? std::wstring()
                                 : bootstrapTip(latest, pump.plan());
    if (!tip.empty() && tip != shown) {
      shown = tip;
      window_.showStatus(tip);
    }

    HANDLE objects[2];
    DWORD count = 0;
    if (connection.open()) objects[count++] = connection.event();
    if (client_.process() != nullptr) objects[count++] = client_.process();
    ULONGLONG nap = found ? INFINITE : kFileLookMs;
    if (const std::optional<std::uint64_t> next = pump.nextDecisionAt()) {
      nap = std::min<ULONGLONG>(nap, *next > now ? *next - now : 0);
    }
    window_.waitForAny(objects, count, static_cast<DWORD>(nap));
  }
  result.watch = pump.watch();
  if (decidedByTor) result.outcome = waitOutcome(pump.outcome());
  if (const WayPlan* plan = pump.plan()) {
    if (result.outcome == BootstrapWait::Outcome::Done) {
      result.wayIn = pump.wayIn();
      // Once on, only Tor's news of its network is followed, not its log.
      connection.send(std::string(commands::kWatchClientStatus));
      if (pump.wayIn() != Way::Direct) onTip_ = onTip(pump.wayIn());
    } else if (result.outcome == BootstrapWait::Outcome::Stalled) {
      result.waysTried = plan->tried();
      result.windowsBefore8 = !IsWindows8OrGreater();
    }
  }
  // Also takes down the relay wait's tip, left up for this wait to follow.
  window_.showStatus(onTip_);
  // Kept only for a relay that is on: the network's news while it is.
  if (result.outcome != BootstrapWait::Outcome::Done) channel_.reset();
  return result;
}

void SystemTorControl::watchNetwork() {
  if (channel_ && channel_->connection.open()) window_.watchObject(channel_->connection.event(), *this);
}

void SystemTorControl::stopWatchingNetwork() {
  if (!channel_) return;
  window_.watchObject(nullptr, *this);
  channel_.reset();
  if (network_.troubled() || !onTip_.empty()) window_.showStatus({});
  network_ = NetworkState();
  onTip_.clear();
}

// Tor's news while on: only its events count; a channel that closes or
// breaks ends the watch (the client's end is noticed on its own).
void SystemTorControl::objectSignalled() {
  std::string received;
  channel_->connection.service(received);
  ReplyReader& reader = channel_->pump.reader();
  if (!received.empty()) reader.feed(received);
  reader.takeReplies();
  for (const ControlReply& event : reader.takeEvents()) {
    if (network_.seen(event)) window_.showStatus(network_.troubled() ? network_.tip() : onTip_);
  }
  if (!channel_->connection.open() || reader.broken()) {
    stopWatchingNetwork();
    return;
  }
  watchNetwork();
}

}  // namespace relay
