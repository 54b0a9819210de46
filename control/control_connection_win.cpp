/*
 * Drives one TCP connection to the control port without blocking. connect starts the connect with
 * an event bound to connect, read and close. The message loop waits on event() and calls service,
 * which reports the connection coming up and appends what arrived. send then writes whole
 * commands. Any failure closes socket and event, after which open() is false.
 */
#include "control/control_connection_win.h"

#include <cstring>

namespace relay {
namespace {

// Far more than Tor ever sends at once.
constexpr std::size_t kReadPerWake = 64 * 1024;

// Swaps the two bytes, as htons does on little-endian Windows: port 9051 (0x235B) goes out as
// 0x5B23.
std::uint16_t networkOrder(std::uint16_t port) { return static_cast<std::uint16_t>((port >> 8) | (port << 8)); }

}  // namespace

ControlConnection::~ControlConnection() { close(); }

void ControlConnection::close() {
  const Winsock& api = winsock_.api();
  // Each handle is checked, so a second call, as from the destructor, closes nothing twice.
  if (socket_ != INVALID_SOCKET) api.close(socket_);
  if (event_ != nullptr) api.closeEvent(event_);
  socket_ = INVALID_SOCKET;
  event_ = nullptr;
}

bool ControlConnection::connect(const ControlEndpoint& endpoint) {
  const Winsock& api = winsock_.api();
  // One connection per object: a second connect while open is refused.
  if (!winsock_.started() || open()) return false;
  socket_ = api.open(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket_ == INVALID_SOCKET) return false;
  event_ = api.createEvent();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = networkOrder(endpoint.port);
  // The address is already in network order and is copied as it stands.
  std::memcpy(&to.sin_addr, endpoint.address, sizeof endpoint.address);
  // The event select makes the socket non-blocking.
  if (event_ == WSA_INVALID_EVENT || api.eventSelect(socket_, event_, FD_CONNECT | FD_READ | FD_CLOSE) != 0 ||
      (api.connect(socket_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
       api.lastError() != WSAEWOULDBLOCK)) {
    // A failed event is nulled so that close does not pass it to closeEvent.
    if (event_ == WSA_INVALID_EVENT) event_ = nullptr;
    close();
    return false;
  }
  return true;
}

bool ControlConnection::service(std::string& received) {
  if (!open()) return false;
  const Winsock& api = winsock_.api();
  WSANETWORKEVENTS happened{};
  if (api.enumEvents(socket_, event_, &happened) != 0) {
    close();
    return false;
  }
  bool cameUp = false;
  if (happened.lNetworkEvents & FD_CONNECT) {
    // A refused connect arrives here as an error code, not from connect itself.
    if (happened.iErrorCode[FD_CONNECT_BIT] != 0) {
      close();
      return false;
    }
    // connected_ is what lets send write.
    connected_ = cameUp = true;
  }
  if (happened.lNetworkEvents & (FD_READ | FD_CLOSE)) {
    char buffer[4096];
    // Bounded, so that a flood cannot hold the message loop; Winsock signals
    // the event again while bytes remain.
    for (std::size_t taken = 0; taken < kReadPerWake;) {
      const int n = api.recv(socket_, buffer, sizeof buffer, 0);
      if (n > 0) {
        received.append(buffer, static_cast<std::size_t>(n));
        taken += static_cast<std::size_t>(n);
        continue;
      }
      // A result of 0 means Tor closed its end; the bytes read before stay in received.
      if (n < 0 && api.lastError() == WSAEWOULDBLOCK) break;
      close();
      break;
    }
  }
  return cameUp;
}

bool ControlConnection::send(std::string_view bytes) {
  if (!connected_ || !open()) return false;
  const int sent = winsock_.api().send(socket_, bytes.data(), static_cast<int>(bytes.size()), 0);
  // A partial write counts as a lost connection, since the rest would go unsent.
  if (sent == static_cast<int>(bytes.size())) return true;
  close();
  return false;
}

}  // namespace relay
