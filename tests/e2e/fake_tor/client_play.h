// What a relay double does once started: Tor's control port when its command
// line asks for one, its SOCKS port, and its end, as socks.txt says
// (socks_play.h lists the keys).
#pragma once

#include <winsock2.h>
#include <windows.h>

#include "tests/e2e/fake_tor/bootstrap_play.h"
#include "tests/e2e/fake_tor/client_args.h"
#include "tests/e2e/fake_tor/control_play.h"
#include "tests/e2e/fake_tor/play_file.h"
#include "tests/e2e/fake_tor/socks_play.h"

namespace fake_tor {

// Tor's exit code when its configuration cannot be put in place.
inline constexpr int kCannotStart = 1;

// Without a port to play, it waits until it is ended from outside.
inline int serve_until_ended() {
  // Winsock, and the control port's threads, stay for the process's life.
  WSADATA winsock;
  WSAStartup(MAKEWORD(2, 2), &winsock);
  const PlayFile file = PlayFile::beside_self();
  const SocksPlay socks = socks_play(file);
  const ClientArgs args = client_args();
  const SocksAddress address = socks.port > 0 ? SocksAddress{"127.0.0.1", socks.port} : socks_address(args.socksPort);
  if (args.wantsControl() && file.number("control_never", 0) == 0) {
    auto* control = new ControlPlay(bootstrap_play(file));
    if (!control->open(args, address)) return kCannotStart;
  }
  if (address.port > 0) return play_socks(socks, address);
  if (socks.exitAfterMs >= 0) {
    Sleep(static_cast<DWORD>(socks.exitAfterMs));
    return socks.exitCode;
  }
  for (;;) Sleep(INFINITE);
}

}  // namespace fake_tor
