#pragma once

#include <winsock2.h>

#include <string>
#include <string_view>

#include "control/control_endpoint.h"
#include "helpers/winsock_win.h"

namespace relay {

// One connection to the client's control port, non-blocking, with an event
// to wait on in the message loop: no thread, no window.
class ControlConnection {
 public:
  ControlConnection() = default;
  ~ControlConnection();
  ControlConnection(const ControlConnection&) = delete;
  ControlConnection& operator=(const ControlConnection&) = delete;

  bool connect(const ControlEndpoint& endpoint);
  HANDLE event() const { return event_; }
  bool open() const { return socket_ != INVALID_SOCKET; }
  bool connected() const { return connected_; }
  // Takes in what happened: bytes read go to `received`; true when the
  // connection came up just now.
  bool service(std::string& received);
  // Small commands go whole or the connection counts as lost.
  bool send(std::string_view bytes);

 private:
  void close();

  WinsockLibrary winsock_;
  SOCKET socket_ = INVALID_SOCKET;
  HANDLE event_ = nullptr;
  bool connected_ = false;
};

}  // namespace relay
