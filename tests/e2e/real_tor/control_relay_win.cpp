#include "tests/e2e/real_tor/control_relay_win.h"

namespace tor_face {

namespace {

constexpr int kChunk = 4096;
constexpr long kWatched = FD_READ | FD_ACCEPT | FD_CLOSE;

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Reads until the socket has nothing more; false once it has closed.
template <typename Take>
bool drain(SOCKET s, Take take) {
  char chunk[kChunk];
  for (;;) {
    const int got = recv(s, chunk, sizeof chunk, 0);
    if (got > 0) {
      if (!take(std::string_view(chunk, static_cast<size_t>(got)))) return false;
      continue;
    }
    return got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK;
  }
}

}  // namespace

int ControlRelay::listen() {
  listener_ = Socket(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in address = loopback(0);
  int size = sizeof address;
  if (!listener_.ok() || bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_.get(), SOMAXCONN) != 0 ||
      getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return 0;
  return ntohs(address.sin_port);
}

void ControlRelay::accept_all(WSAEVENT ready) {
  for (;;) {
    // Accepted sockets signal the listener's event and do not block.
    Socket program(accept(listener_.get(), nullptr, nullptr));
    if (!program.ok()) return;
    Socket client(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    const sockaddr_in address = loopback(client_port_);
    // A client that refuses has ended: the program sees its connection close.
    if (!client.ok() || connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        WSAEventSelect(client.get(), ready, kWatched) != 0)
      continue;
    pairs_.emplace_back(std::move(program), std::move(client), host_, windows_path_of_);
  }
}

bool ControlRelay::pass(Pair& pair, bool from_program) {
  if (from_program) {
    return drain(pair.program.get(), [&](std::string_view bytes) { return send_all(pair.client.get(), pair.in.feed(bytes)); });
  }
  return drain(pair.client.get(), [&](std::string_view bytes) { return send_all(pair.program.get(), pair.out.feed(bytes)); });
}

bool ControlRelay::run(SOCKET held, HANDLE owner) {
  // Every socket signals one event; the face waits on it and on the owner.
  SocketEvent ready;
  if (ready.get() == WSA_INVALID_EVENT || WSAEventSelect(held, ready.get(), kWatched) != 0 ||
      WSAEventSelect(listener_.get(), ready.get(), kWatched) != 0)
    return true;
  const HANDLE waits[] = {ready.get(), owner};
  // What came before the first wait (a program that connected at once) is taken first.
  for (;;) {
    // Reset before reading: what comes after signals again.
    WSAResetEvent(ready.get());
    // Events tor sends the face unasked are dropped; a close is the client's end.
    if (!drain(held, [](std::string_view) { return true; })) return true;
    accept_all(ready.get());
    for (auto pair = pairs_.begin(); pair != pairs_.end();) {
      const bool open = pass(*pair, true) && pass(*pair, false);
      pair = open ? std::next(pair) : pairs_.erase(pair);
    }
    if (WaitForMultipleObjects(owner ? 2 : 1, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) return false;
  }
}

}  // namespace tor_face
