#include "tests/e2e/real_tor/control_link_win.h"

#include "tests/e2e/real_tor/socket_win.h"

#include <ws2tcpip.h>

#include <string_view>
#include <vector>

namespace tor_face {

namespace {
constexpr unsigned kRetryMs = 100;
}

WinsockSession::WinsockSession() {
  WSADATA data;
  ok_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

WinsockSession::~WinsockSession() {
  if (ok_) WSACleanup();
}

ControlLink::~ControlLink() {
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
}

bool ControlLink::connect_to(int port, unsigned timeout_ms) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (unsigned waited = 0;; waited += kRetryMs) {
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET) return false;
    if (connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
    closesocket(socket_);
    socket_ = INVALID_SOCKET;
    if (waited >= timeout_ms) return false;
    Sleep(kRetryMs);
  }
}

bool ControlLink::command(const std::string& line) {
  const std::string sent = line + "\r\n";
  if (send(socket_, sent.data(), static_cast<int>(sent.size()), 0) != static_cast<int>(sent.size())) return false;
  for (;;) {
    std::vector<relay::ControlReply> replies = reader_.takeReplies();
    reader_.takeEvents();
    if (!replies.empty()) {
      const relay::ControlReply& reply = replies.front();
      last_reply_ = std::to_string(reply.status) + " " + std::string(reply.text());
      return reply.ok();
    }
    char chunk[512];
    const int got = recv(socket_, chunk, sizeof chunk, 0);
    if (got <= 0 || !reader_.feed(std::string_view(chunk, static_cast<size_t>(got)))) return false;
  }
}

bool ControlLink::wait_closed(HANDLE owner) {
  SocketEvent readable;
  if (readable.get() == WSA_INVALID_EVENT || WSAEventSelect(socket_, readable.get(), FD_READ | FD_CLOSE) != 0)
    return true;
  const HANDLE waits[] = {readable.get(), owner};
  const DWORD count = owner ? 2 : 1;
  for (;;) {
    if (WaitForMultipleObjects(count, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) return false;
    WSAResetEvent(readable.get());
    // Events tor sends unasked are read and dropped; the socket no longer blocks.
    char chunk[512];
    int got;
    while ((got = recv(socket_, chunk, sizeof chunk, 0)) > 0) {
    }
    if (got == 0 || WSAGetLastError() != WSAEWOULDBLOCK) return true;
  }
}

}  // namespace tor_face
