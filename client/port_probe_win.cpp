#include "client/port_probe_win.h"

#include <mstcpip.h>
#include <ws2tcpip.h>

#include "client/socks_greeting.h"

namespace relay {
namespace {

std::uint16_t networkOrder(std::uint16_t port) { return static_cast<std::uint16_t>((port >> 8) | (port << 8)); }

bool connectTo(const Winsock& api, SOCKET s, const RelayAddress& relay) {
  // Room for either family; the IPv6 one is ::1, the only one checked.
  sockaddr_in6 to{};
  int size = sizeof(sockaddr_in6);
  to.sin6_port = networkOrder(relay.port);
  auto& v4 = reinterpret_cast<sockaddr_in&>(to);
  if (loopbackV4Bytes(relay.host, reinterpret_cast<std::uint8_t(&)[4]>(v4.sin_addr))) {
    v4.sin_family = AF_INET;
    size = sizeof(sockaddr_in);
  } else {
    to.sin6_family = AF_INET6;
    to.sin6_addr.s6_addr[15] = 1;
  }
  return api.connect(s, reinterpret_cast<const sockaddr*>(&to), size) == 0 || api.lastError() == WSAEWOULDBLOCK;
}

}  // namespace

PortProbe::PortProbe() = default;

PortProbe::~PortProbe() {
  for (std::size_t i = 0; i < count_; ++i) {
    api_.close(attempts_[i].socket);
    api_.closeEvent(events_[i]);
  }
}

void PortProbe::attempt(const RelayAddress& relay, bool greet) {
  const Loopback kind = loopbackKind(relay.host);
  if (!winsock_.started() || kind == Loopback::No || count_ >= kMaxInFlight) return;
  Attempt next;
  next.greet = greet;
  next.socket = api_.open(kind == Loopback::V4 ? AF_INET : AF_INET6, SOCK_STREAM, IPPROTO_TCP);
  if (next.socket == INVALID_SOCKET) return;
  // Windows retries the SYN of a refused connection, so a closed port takes
  // about a second to say no; from Windows 8 on it can say so at once. Where
  // the option is unknown (Windows 7, Wine) the call fails and nothing changes.
  TCP_INITIAL_RTO_PARAMETERS noRetries{TCP_INITIAL_RTO_UNSPECIFIED_RTT, TCP_INITIAL_RTO_NO_SYN_RETRANSMISSIONS};
  DWORD returned = 0;
  api_.ioctl(next.socket, SIO_TCP_INITIAL_RTO, &noRetries, sizeof noRetries, nullptr, 0, &returned, nullptr, nullptr);
  HANDLE event = api_.createEvent();
  // The event select makes the socket non-blocking.
  if (event == WSA_INVALID_EVENT || api_.eventSelect(next.socket, event, FD_CONNECT | FD_READ | FD_CLOSE) != 0 ||
      !connectTo(api_, next.socket, relay)) {
    api_.close(next.socket);
    if (event != WSA_INVALID_EVENT) api_.closeEvent(event);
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
    api_.closeEvent(events_[i]);
    // The last one takes the finished one's place.
    --count_;
    attempts_[i] = attempts_[count_];
    events_[i] = events_[count_];
  }
}

bool PortProbe::serviceOne(Attempt& attempt, HANDLE event) {
  WSANETWORKEVENTS happened{};
  if (api_.enumEvents(attempt.socket, event, &happened) != 0) {
    api_.close(attempt.socket);
    return false;
  }
  bool open = true;
  if (happened.lNetworkEvents & FD_CONNECT) {
    if (happened.iErrorCode[FD_CONNECT_BIT] != 0) {
      open = false;
    } else {
      connected_ = true;
      open = attempt.greet && api_.send(attempt.socket, reinterpret_cast<const char*>(kSocksGreeting),
                                   sizeof kSocksGreeting, 0) == static_cast<int>(sizeof kSocksGreeting);
    }
  }
  if (open && (happened.lNetworkEvents & (FD_READ | FD_CLOSE))) {
    const int room = static_cast<int>(sizeof attempt.answer - attempt.got);
    const int n = api_.recv(attempt.socket, reinterpret_cast<char*>(attempt.answer + attempt.got), room, 0);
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
        open = n > 0 || (n < 0 && api_.lastError() == WSAEWOULDBLOCK);
        break;
    }
  }
  // We close first, so the wait after a close stays on our side and the
  // client can take its port again at once.
  if (!open) api_.close(attempt.socket);
  return open;
}

}  // namespace relay
