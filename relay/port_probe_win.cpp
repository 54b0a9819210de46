#include "relay/port_probe_win.h"

#include <ws2tcpip.h>

#include <algorithm>

#include "relay/socks_greeting.h"

namespace relay {
namespace {

constexpr std::size_t kMaxInFlight = 16;
constexpr WORD kWinsockVersion = MAKEWORD(2, 2);

bool connectTo(SOCKET s, const RelayAddress& relay) {
  std::uint8_t v4[4];
  if (loopbackV4Bytes(relay.host, v4)) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(relay.port);
    std::copy(v4, v4 + 4, reinterpret_cast<std::uint8_t*>(&to.sin_addr));
    return connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 || WSAGetLastError() == WSAEWOULDBLOCK;
  }
  sockaddr_in6 to{};
  to.sin6_family = AF_INET6;
  to.sin6_port = htons(relay.port);
  to.sin6_addr.s6_addr[15] = 1;
  return connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 || WSAGetLastError() == WSAEWOULDBLOCK;
}

}  // namespace

PortProbe::PortProbe() {
  WSADATA data;
  started_ = WSAStartup(kWinsockVersion, &data) == 0;
}

PortProbe::~PortProbe() {
  for (std::size_t i = 0; i < attempts_.size(); ++i) {
    closesocket(attempts_[i].socket);
    WSACloseEvent(events_[i]);
  }
  if (started_) WSACleanup();
}

void PortProbe::attempt(const RelayAddress& relay, bool greet) {
  const Loopback kind = loopbackKind(relay.host);
  if (!started_ || kind == Loopback::No || attempts_.size() >= kMaxInFlight) return;
  Attempt next;
  next.greet = greet;
  next.socket = socket(kind == Loopback::V4 ? AF_INET : AF_INET6, SOCK_STREAM, IPPROTO_TCP);
  if (next.socket == INVALID_SOCKET) return;
  HANDLE event = WSACreateEvent();
  // The event select makes the socket non-blocking.
  if (event == WSA_INVALID_EVENT || WSAEventSelect(next.socket, event, FD_CONNECT | FD_READ | FD_CLOSE) != 0 ||
      !connectTo(next.socket, relay)) {
    closesocket(next.socket);
    if (event != WSA_INVALID_EVENT) WSACloseEvent(event);
    return;
  }
  attempts_.push_back(next);
  events_.push_back(event);
}

void PortProbe::service() {
  for (std::size_t i = 0; i < attempts_.size();) {
    if (serviceOne(attempts_[i], events_[i])) {
      ++i;
      continue;
    }
    WSACloseEvent(events_[i]);
    attempts_.erase(attempts_.begin() + static_cast<std::ptrdiff_t>(i));
    events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

bool PortProbe::serviceOne(Attempt& attempt, HANDLE event) {
  WSANETWORKEVENTS happened{};
  if (WSAEnumNetworkEvents(attempt.socket, event, &happened) != 0) {
    closesocket(attempt.socket);
    return false;
  }
  bool open = true;
  if (happened.lNetworkEvents & FD_CONNECT) {
    if (happened.iErrorCode[FD_CONNECT_BIT] != 0) {
      open = false;
    } else {
      connected_ = true;
      open = attempt.greet && send(attempt.socket, reinterpret_cast<const char*>(kSocksGreeting),
                                   sizeof kSocksGreeting, 0) == static_cast<int>(sizeof kSocksGreeting);
    }
  }
  if (open && (happened.lNetworkEvents & (FD_READ | FD_CLOSE))) {
    const int room = static_cast<int>(sizeof attempt.answer - attempt.got);
    const int n = recv(attempt.socket, reinterpret_cast<char*>(attempt.answer + attempt.got), room, 0);
    if (n > 0) attempt.got += static_cast<std::size_t>(n);
    switch (checkGreetingAnswer(attempt.answer, attempt.got)) {
      case GreetingAnswer::Accepted:
        greeted_ = true;
        open = false;
        break;
      case GreetingAnswer::Refused:
        open = false;
        break;
      case GreetingAnswer::Incomplete:
        // Closed before a whole answer, or a read that failed.
        open = n > 0 || (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK);
        break;
    }
  }
  // We close first, so the wait after a close stays on our side and the
  // client can take its port again at once.
  if (!open) closesocket(attempt.socket);
  return open;
}

}  // namespace relay
