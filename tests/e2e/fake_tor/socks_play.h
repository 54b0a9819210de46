// The relay doubles' common part: what a test asks of them, in a file
// "socks.txt" beside them (lines of key=value, play_file.h), and the SOCKS
// port they play.
//
// The SOCKS port:
//   port=N            the port on 127.0.0.1; without it, the SocksPort of the
//                     command line (client_args.h), if any, else none: it never
//                     listens. The file wins so that a test that wrote a port
//                     keeps it whatever the program asks.
//   open_after_ms=N   opens the port this long after the start
//   never_open=1      never opens it
//   exit_after_ms=N   ends this long after the start, with exit_code=N (default 0)
//   spawn_child=1     starts a copy of itself that plays the port, then ends
//                     with exit_code at once, as a client that hands over to a
//                     child does (the copy gets the same command line)
// It answers the SOCKS5 greeting (version 5, no authentication), waiting for
// the other side to close first. A port it cannot take (another program holds
// it) ends it after a second with exit code 1, as the real client does. The
// moment of its first accepted connection goes to "accepted.txt", in
// milliseconds of the performance counter.
//
// Tor's control port, played only when the command line asks for one
// (ControlPort auto with its port file and cookie, control_play.h):
//   control_never=1        plays none: no cookie, no port file
//   bootstrap_step_ms=N    the time before each bootstrap event (default 5)
//   bootstrap_stop_at=P    stops at phase P (one of Tor's: 5 conn, 10 conn_done,
//                          14 handshake, 15 handshake_done, 20 onehop_create,
//                          25 requesting_status, 30 loading_status, 40 loading_keys,
//                          45 requesting_descriptors, 50 loading_descriptors,
//                          75 enough_dirinfo, 80 ap_conn, 85 ap_conn_done,
//                          89 ap_handshake, 90 ap_handshake_done,
//                          95 circuit_create) and never reaches 100
//   bootstrap_warn=REASON  at the stop, reports a problem twice, as Tor does:
//                          COUNT=1 RECOMMENDATION=ignore, then COUNT=10
//                          RECOMMENDATION=warn, with the REASON's words
//                          (CONNECTREFUSED "Connection refused", NOROUTE
//                          "Network is unreachable", TIMEOUT "Connection timed
//                          out", IOERROR "Connection reset by peer"; any other
//                          REASON goes as given, with "Unknown error")
//   control_close_at=P     closes every control connection once phase P is
//                          reported (the bootstrap goes on)
//   control_auth=WAY       a port that is not our client: password_only or none
//                          offered in PROTOCOLINFO, or wrong_server_hash in the
//                          SAFECOOKIE challenge's answer
//   bootstrap_routine=REASON  after each phase short of 100, reports a problem
//                          with RECOMMENDATION=ignore (COUNT=1, 2, ...), as
//                          Tor does for a relay or two it cannot reach on the way
// The moments its control port first answers, its bootstrap begins
// (STATUS_CLIENT asked for) and it reports 100 % go to "answered.txt",
// "asked.txt" and "done.txt", as "accepted.txt" does.
//   news.txt               once at 100 %, a file of that name beside it is
//                          taken (and deleted) as soon as it appears: each line
//                          goes out as an event "650 STATUS_CLIENT <line>",
//                          e.g. "NOTICE CIRCUIT_NOT_ESTABLISHED REASON=DIR_ALL_UNREACHABLE"
// Without these, once a controller has authenticated and asked for
// STATUS_CLIENT, it reports 5, 10, 50, 75, 90 and 100 % a step apart; a
// phase named by bootstrap_stop_at or control_close_at is reported too.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <ws2tcpip.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tests/e2e/fake_tor/client_args.h"
#include "tests/e2e/fake_tor/moments.h"
#include "tests/e2e/fake_tor/play_file.h"
#include "tests/e2e/fake_tor/win_owners.h"

namespace fake_tor {

struct SocksPlay {
  int port = 0;
  long long openAfterMs = 0;
  bool neverOpen = false;
  long long exitAfterMs = -1;
  int exitCode = 0;
  bool spawnChild = false;
};

inline SocksPlay socks_play(const PlayFile& file) {
  SocksPlay play;
  play.port = static_cast<int>(file.number("port", 0));
  play.openAfterMs = file.number("open_after_ms", 0);
  play.neverOpen = file.number("never_open", 0) != 0;
  play.exitAfterMs = file.number("exit_after_ms", -1);
  play.exitCode = static_cast<int>(file.number("exit_code", 0));
  play.spawnChild = file.number("spawn_child", 0) != 0;
  return play;
}

// One connection: the greeting answered, then held until the other side closes.
inline void serve(SOCKET s) {
  DWORD limit = 2000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
  unsigned char greeting[3] = {};
  int got = 0;
  while (got < 3) {
    const int n = recv(s, reinterpret_cast<char*>(greeting) + got, 3 - got, 0);
    if (n <= 0) break;
    got += n;
  }
  if (got == 3 && greeting[0] == 5) {
    const char answer[2] = {5, 0};
    send(s, answer, 2, 0);
    char rest[64];
    while (recv(s, rest, sizeof rest, 0) > 0) {
    }
  }
  closesocket(s);
}

// Binds a listener at address; INVALID_SOCKET when it cannot.
inline SOCKET listen_at(const SocksAddress& address) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &found) != 0) {
    return INVALID_SOCKET;
  }
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, freeaddrinfo);
  const SOCKET listener = socket(found->ai_family, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return INVALID_SOCKET;
  if (bind(listener, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0 || listen(listener, 16) != 0) {
    closesocket(listener);
    return INVALID_SOCKET;
  }
  return listener;
}

// Needs Winsock started.
inline int play_socks(const SocksPlay& play, const SocksAddress& address) {
  const long long begun = now_ms();
  SOCKET listener = INVALID_SOCKET;
  for (;;) {
    const long long elapsed = now_ms() - begun;
    if (play.exitAfterMs >= 0 && elapsed >= play.exitAfterMs) return play.exitCode;
    if (listener == INVALID_SOCKET && !play.neverOpen && elapsed >= play.openAfterMs) {
      listener = listen_at(address);
      if (listener == INVALID_SOCKET) {
        Sleep(1000);
        return 1;
      }
    }
    if (listener == INVALID_SOCKET) {
      Sleep(10);
      continue;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener, &readable);
    timeval tick{0, 20000};
    if (select(0, &readable, nullptr, nullptr, &tick) == 1) {
      SOCKET s = accept(listener, nullptr, nullptr);
      if (s != INVALID_SOCKET) {
        record_moment(L"accepted.txt");
        serve(s);
      }
    }
  }
}

}  // namespace fake_tor
