// The face's hold on the Linux tor: its control connection, authenticated
// with the cookie, owning the client so that the client ends with it.
#pragma once

#include <winsock2.h>

#include <string>

#include "control/tor_control_reply.h"

namespace tor_face {

class ControlLink {
 public:
  ControlLink() = default;
  ~ControlLink();
  ControlLink(const ControlLink&) = delete;
  ControlLink& operator=(const ControlLink&) = delete;

  // Connects to 127.0.0.1:port, retrying until timeout_ms has passed.
  bool connect_to(int port, unsigned timeout_ms);
  // Sends one command; true when tor answers 250. The reply's status and
  // first line are kept; events that come meanwhile are dropped.
  bool command(const std::string& line);
  // Blocks until tor closes the connection, which it does as it exits
  // (true), or until owner, a process handle when given, ends (false).
  bool wait_closed(HANDLE owner);
  const std::string& last_reply() const { return last_reply_; }
  SOCKET handle() const { return socket_; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  relay::ReplyReader reader_;
  std::string last_reply_;
};

// Starts and ends Winsock around the face's life.
class WinsockSession {
 public:
  WinsockSession();
  ~WinsockSession();
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

}  // namespace tor_face
