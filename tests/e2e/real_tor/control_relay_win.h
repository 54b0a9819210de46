// The face between the program and the client's control port: a loopback
// port of its own, which the program is told of; each connection to it gets
// one of its own to the client, and bytes go both ways as they come,
// rewritten on the way (command_rewriter.h, reply_rewriter.h).
#pragma once

#include <winsock2.h>

#include <list>

#include "tests/e2e/real_tor/command_rewriter.h"
#include "tests/e2e/real_tor/reply_rewriter.h"
#include "tests/e2e/real_tor/socket_win.h"

namespace tor_face {

class ControlRelay {
 public:
  ControlRelay(int client_port, TransportHost host, WindowsPathOf windows_path_of)
      : client_port_(client_port), host_(std::move(host)), windows_path_of_(std::move(windows_path_of)) {}

  // Listens on 127.0.0.1 at a port the system picks; 0 when it cannot.
  int listen();
  // Relays until held, the face's own connection to the client, closes
  // (true: the client ended), or until owner, a process handle when given,
  // ends (false).
  bool run(SOCKET held, HANDLE owner);

 private:
  struct Pair {
    Pair(Socket program_side, Socket client_side, const TransportHost& host, const WindowsPathOf& windows_path_of)
        : program(std::move(program_side)), client(std::move(client_side)), in(host), out(windows_path_of) {}
    Socket program;
    Socket client;
    CommandRewriter in;
    ReplyRewriter out;
  };

  void accept_all(WSAEVENT ready);
  // Passes on all that came on one side; false once either side has closed.
  static bool pass(Pair& pair, bool from_program);

  int client_port_;
  TransportHost host_;
  WindowsPathOf windows_path_of_;
  Socket listener_;
  std::list<Pair> pairs_;
};

}  // namespace tor_face
