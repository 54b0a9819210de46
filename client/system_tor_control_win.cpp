#include "client/system_tor_control_win.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/bootstrap_phrase.h"
#include "client/control_connection_win.h"
#include "client/control_session.h"
#include "client/system_hmac_win.h"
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

// Everything a live session needs: made once the port is known.
struct Session {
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

}  // namespace

BootstrapWait SystemTorControl::awaitBootstrap(const RelayAddress& relay) {
  abandoned_ = false;
  BootstrapWait result;
  result.watch = BootstrapWatch(GetTickCount64());
  BootstrapWatch& watch = result.watch;
  const std::optional<ControlFiles> files = client_.controlFiles();
  std::optional<Session> session;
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
        session->connection.send(session->talk->askListeners(relay));
      }
      return session->talk->stage() != ControlSession::Stage::AskingListeners || !session->connection.open() ||
             now >= *listenersDue;
    };
    watch.tick(now);
    if (over()) break;

    if (!files || (!session && now >= begun + kControlFileWaitMs)) watch.controlClosed();
    if (!session && files) {
      const std::optional<ControlEndpoint> endpoint = endpointOf(files->portFile);
      const auto cookieBytes = endpoint ? readSmallFile(files->cookieFile) : std::nullopt;
      // Written after the port file: until then, looked for again.
      if (const std::optional<AuthCookie> cookie = cookieBytes ? cookieFromFile(*cookieBytes) : std::nullopt) {
        session.emplace();
        if (!session->begin(*cookie, *endpoint)) watch.controlClosed();
      }
    }
    if (session) {
      std::string received;
      if (session->connection.service(received)) session->connection.send(session->talk->start());
      if (!received.empty() && !session->reader.feed(received)) watch.controlClosed();
      for (const ControlReply& reply : session->reader.takeReplies()) {
        std::optional<BootstrapStatus> status;
        const bool wasReady = session->talk->ready();
        const std::string next = session->talk->replied(reply, status);
        if (!wasReady && session->talk->ready()) watch.controlReady(now);
        if (status) watch.seen(*status, now);
        if (!next.empty()) session->connection.send(next);
      }
      for (const ControlReply& event : session->reader.takeEvents()) {
        if (const std::optional<BootstrapStatus> status = bootstrapOfEvent(event)) watch.seen(*status, now);
      }
      if (!session->connection.open() || !session->talk || session->talk->stage() == ControlSession::Stage::Failed) {
        watch.controlClosed();
      }
    }
    if (over()) break;
    const BootstrapStatus& latest = watch.latest();
    if (!latest.tag.empty() && (!shown || shown->progress != latest.progress || shown->tag != latest.tag)) {
      shown = latest;
      window_.showStatus(bootstrapTip(latest));
    }

    HANDLE objects[2];
    DWORD count = 0;
    if (session && session->connection.open()) objects[count++] = session->connection.event();
    if (client_.process() != nullptr) objects[count++] = client_.process();
    ULONGLONG nap = session ? INFINITE : kFileLookMs;
    if (const std::optional<std::uint64_t> next = listenersDue ? listenersDue : watch.nextDecisionAt()) {
      nap = std::min<ULONGLONG>(nap, *next > now ? *next - now : 0);
    }
    window_.waitForAny(objects, count, static_cast<DWORD>(nap));
  }
  if (shown) window_.showStatus({});
  switch (watch.outcome()) {
    case BootstrapWatch::Outcome::Done:
      result.outcome = session->talk->listensAtRelay() ? BootstrapWait::Outcome::Done
                                                         : BootstrapWait::Outcome::ListensElsewhere;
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

}  // namespace relay
