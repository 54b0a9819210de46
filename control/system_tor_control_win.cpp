#include "control/system_tor_control_win.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control/bootstrap_phrase.h"
#include "control/control_connection_win.h"
#include "control/control_session.h"
#include "control/system_hmac_win.h"
#include "win/handles_win.h"

namespace relay {
namespace {

// The real client writes its port file before its SOCKS port answers; once
// that has answered, a file that has not come within this bound never will.
constexpr ULONGLONG kControlFileWaitMs = 2000;
// Looked for this often until then.
constexpr ULONGLONG kFileLookMs = 50;
// Tor answers where it listens at once; an answer that does not come is none.
constexpr ULONGLONG kListenersWaitMs = 3000;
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

}  // namespace

// Everything a live session needs: made once the port is known.
struct ControlChannel {
  SystemHmacSha256 hmac;
  Nonce nonce{};
  std::optional<ControlSession> talk;
  ControlConnection connection;
  ReplyReader reader;

  bool begin(const AuthCookie& cookie, const ControlEndpoint& endpoint) {
    if (!hmac.random(nonce)) return false;
    talk.emplace(cookie, nonce, hmac);
    return connection.connect(endpoint);
  }
};

SystemTorControl::SystemTorControl(HostWindow& window, SystemClient& client) : window_(window), client_(client) {}

SystemTorControl::~SystemTorControl() = default;

BootstrapWait SystemTorControl::awaitBootstrap(const RelayAddress& relay) {
  abandoned_ = false;
  BootstrapWait result;
  result.watch = BootstrapWatch(GetTickCount64());
  BootstrapWatch& watch = result.watch;
  stopWatchingNetwork();
  const std::optional<ControlFiles> files = client_.controlFiles();
  const ULONGLONG begun = GetTickCount64();
  // What the tip shows: Tor's own word, once it has said anything.
  std::optional<BootstrapStatus> shown;
  // Once Tor is done, its own word on where it listens is awaited until then.
  std::optional<ULONGLONG> listenersDue;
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
    const auto over = [&] {
      if (watch.outcome() == BootstrapWatch::Outcome::Waiting) return false;
      if (watch.outcome() != BootstrapWatch::Outcome::Done) return true;
      if (!listenersDue) {
        listenersDue = now + kListenersWaitMs;
        channel_->connection.send(channel_->talk->askListeners(relay));
      }
      return !channel_->talk->listenersOwed() || !channel_->connection.open() || now >= *listenersDue;
    };
    watch.tick(now);
    if (over()) break;

    if (!files || (!channel_ && now >= begun + kControlFileWaitMs)) watch.controlClosed();
    if (!channel_ && files) {
      const std::optional<ControlEndpoint> endpoint = endpointOf(files->portFile);
      const auto cookieBytes = endpoint ? readSmallFile(files->cookieFile) : std::nullopt;
      // Written after the port file: until then, looked for again.
      if (const std::optional<AuthCookie> cookie = cookieBytes ? cookieFromFile(*cookieBytes) : std::nullopt) {
        channel_ = std::make_unique<ControlChannel>();
        if (!channel_->begin(*cookie, *endpoint)) watch.controlClosed();
      }
    }
    if (channel_) {
      std::string received;
      if (channel_->connection.service(received)) channel_->connection.send(channel_->talk->start());
      if (!received.empty() && !channel_->reader.feed(received)) watch.controlClosed();
      for (const ControlReply& reply : channel_->reader.takeReplies()) {
        std::optional<BootstrapStatus> status;
        const bool wasReady = channel_->talk->ready();
        const std::string next = channel_->talk->replied(reply, status);
        if (!wasReady && channel_->talk->ready()) watch.controlReady(now);
        if (status) watch.seen(*status, now);
        if (!next.empty()) channel_->connection.send(next);
      }
      for (const ControlReply& event : channel_->reader.takeEvents()) {
        if (const std::optional<BootstrapStatus> status = bootstrapOfEvent(event)) watch.seen(*status, now);
      }
      if (!channel_->connection.open() || !channel_->talk || channel_->talk->stage() == ControlSession::Stage::Failed) {
        watch.controlClosed();
      }
    }
    if (over()) break;
    const BootstrapStatus& latest = watch.latest();
    // At 100 % the box follows at once: no tip that calls Tor still connecting.
    if (!latest.tag.empty() && latest.progress < kBootstrapDone &&
        (!shown || shown->progress != latest.progress || shown->tag != latest.tag)) {
      shown = latest;
      window_.showStatus(bootstrapTip(latest));
    }

    HANDLE objects[2];
    DWORD count = 0;
    if (channel_ && channel_->connection.open()) objects[count++] = channel_->connection.event();
    if (client_.process() != nullptr) objects[count++] = client_.process();
    ULONGLONG nap = channel_ ? INFINITE : kFileLookMs;
    if (const std::optional<std::uint64_t> next = listenersDue ? listenersDue : watch.nextDecisionAt()) {
      nap = std::min<ULONGLONG>(nap, *next > now ? *next - now : 0);
    }
    window_.waitForAny(objects, count, static_cast<DWORD>(nap));
  }
  if (shown) window_.showStatus({});
  // Kept only for a relay that is on: the network's news while it is.
  if (watch.outcome() != BootstrapWatch::Outcome::Done || !channel_->talk->listensAtRelay()) channel_.reset();
  switch (watch.outcome()) {
    case BootstrapWatch::Outcome::Done:
      result.outcome = channel_ ? BootstrapWait::Outcome::Done : BootstrapWait::Outcome::ListensElsewhere;
      break;
    case BootstrapWatch::Outcome::Stalled:
      result.outcome = BootstrapWait::Outcome::Stalled;
      break;
    case BootstrapWatch::Outcome::NoControl:
      result.outcome = BootstrapWait::Outcome::NoControl;
      break;
    case BootstrapWatch::Outcome::ControlLost:
      result.outcome = BootstrapWait::Outcome::ControlLost;
      break;
    case BootstrapWatch::Outcome::Waiting:
    default:
      break;
  }
  return result;
}

void SystemTorControl::watchNetwork() {
  if (channel_ && channel_->connection.open()) window_.watchObject(channel_->connection.event(), *this);
}

void SystemTorControl::stopWatchingNetwork() {
  if (!channel_) return;
  window_.watchObject(nullptr, *this);
  channel_.reset();
  if (network_.troubled()) window_.showStatus({});
  network_ = NetworkState();
}

// Tor's news while on: only its events count; a channel that closes or
// breaks ends the watch (the client's end is noticed on its own).
void SystemTorControl::objectSignalled() {
  std::string received;
  channel_->connection.service(received);
  if (!received.empty()) channel_->reader.feed(received);
  channel_->reader.takeReplies();
  for (const ControlReply& event : channel_->reader.takeEvents()) {
    if (network_.seen(event)) window_.showStatus(network_.tip());
  }
  if (!channel_->connection.open() || channel_->reader.broken()) {
    stopWatchingNetwork();
    return;
  }
  watchNetwork();
}

}  // namespace relay
