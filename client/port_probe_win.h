#pragma once

#include <winsock2.h>

#include <cstddef>
#include <cstdint>

#include "helpers/relay_address.h"
#include "helpers/winsock_win.h"

namespace relay {

// Non-blocking connections to the relay's port, each with an event to wait
// on in the message loop: no thread, no window. Several attempts may be in
// flight, since on Windows a refused connection takes its time to fail.
class PortProbe {
 public:
  PortProbe();
  ~PortProbe();
  PortProbe(const PortProbe&) = delete;
  PortProbe& operator=(const PortProbe&) = delete;

  // Starts one more connection unless the limit is in flight; `greet` sends
  // the SOCKS5 greeting once connected.
  void attempt(const RelayAddress& relay, bool greet);
  // Takes in what happened on every attempt in flight.
  void service();

  // At most this many attempts are in flight.
  static constexpr std::size_t kMaxInFlight = 16;

  const HANDLE* events() const { return events_; }
  DWORD eventCount() const { return static_cast<DWORD>(count_); }
  bool inFlight() const { return count_ > 0; }
  bool connected() const { return connected_; }
  bool greeted() const { return greeted_; }

 private:
  struct Attempt {
    SOCKET socket = INVALID_SOCKET;
    bool greet = false;
    std::uint8_t answer[4] = {};
    std::size_t got = 0;
  };
  // False when the attempt is over and its socket closed.
  bool serviceOne(Attempt& attempt, HANDLE event);

  WinsockLibrary winsock_;
  const Winsock& api_ = winsock_.api();
  bool connected_ = false;
  bool greeted_ = false;
  Attempt attempts_[kMaxInFlight];
  HANDLE events_[kMaxInFlight] = {};  // one per attempt, same order
  std::size_t count_ = 0;
};

}  // namespace relay
