#include "relay/port_probe_win.h"

#include <ws2tcpip.h>


#include "relay/socks_greeting.h"

namespace relay {
namespace {

constexpr WORD kWinsockVersion = MAKEWORD(2, 2);

bool connectTo(SOCKET s, const RelayAddress& relay) {
  // Room for either family; the IPv6 one is ::1, the only one checked.
  sockaddr_in6 to{};
  int size = sizeof(sockaddr_in6);
  to.sin6_port = htons(relay.port);
  auto& v4 = reinterpret_cast<sockaddr_in&>(to);
  if (loopbackV4Bytes(relay.host, reinterpret_cast<std::uint8_t(&)[4]>(v4.sin_addr))) {
    v4.sin_family = AF_INET;
    size = sizeof(sockaddr_in);
  } else {
    to.sin6_family = AF_INET6;
    to.sin6_addr.s6_addr[15] = 1;
  }
  return connect(s, reinterpret_cast<const sockaddr*>(&to), size) == 0 || WSAGetLastError() == WSAEWOULDBLOCK;
}

}  // namespace

PortProbe::PortProbe() {
  WSADATA data;
  started_ = WSAStartup(kWinsockVersion, &data) == 0;
}

PortProbe::~PortProbe() {
  for (std::size_t i = 0; i < count_; ++i) {
    closesocket(attempts_[i].socket);
    WSACloseEvent(events_[i]);
  }
  if (started_) WSACleanup();
}

void PortProbe::attempt(const RelayAddress& relay, bool greet) {
  const Loopback kind = loopbackKind(relay.host);
  if (!started_ || kind == Loopback::No || count_ >= kMaxInFlight) return;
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
  attempts_[count_] = next;
  events_[count_++] = event;
}

void PortProbe::service() {
  for (std::size_t i = 0; i < count_;) {
    if (serviceOne(attempts_[i], events_[i])) {
      ++i;
      continue;
    }
    WSACloseEvent(events_[i]);
    // The last one takes the finished one's place.
    --count_;
    attempts_[i] = attempts_[count_];
    events_[i] = events_[count_];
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
