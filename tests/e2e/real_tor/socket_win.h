// Owns Winsock sockets and their events.
#pragma once

#include <winsock2.h>

#include <string_view>
#include <utility>

namespace tor_face {

class Socket {
 public:
  explicit Socket(SOCKET s = INVALID_SOCKET) : s_(s) {}
  ~Socket() {
    if (ok()) closesocket(s_);
  }
  Socket(Socket&& other) noexcept : s_(std::exchange(other.s_, INVALID_SOCKET)) {}
  Socket& operator=(Socket&& other) noexcept {
    std::swap(s_, other.s_);
    return *this;
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  SOCKET get() const { return s_; }
  bool ok() const { return s_ != INVALID_SOCKET; }

 private:
  SOCKET s_;
};

// One event that sockets signal (WSAEventSelect).
class SocketEvent {
 public:
  SocketEvent() : event_(WSACreateEvent()) {}
  ~SocketEvent() {
    if (event_ != WSA_INVALID_EVENT) WSACloseEvent(event_);
  }
  SocketEvent(const SocketEvent&) = delete;
  SocketEvent& operator=(const SocketEvent&) = delete;
  WSAEVENT get() const { return event_; }

 private:
  WSAEVENT event_;
};

// Sends all of bytes, also on a socket that does not block; false when the
// connection failed.
inline bool send_all(SOCKET s, std::string_view bytes) {
  while (!bytes.empty()) {
    const int put = send(s, bytes.data(), static_cast<int>(bytes.size()), 0);
    if (put == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
      Sleep(1);
      continue;
    }
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

}  // namespace tor_face
