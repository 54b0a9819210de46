#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "helpers/relay_address.h"

// How the program starts the Tor client so that it can follow it: the
// command line, and the control port the client then names in a file.
namespace relay {

struct ClientOptions {
  std::wstring_view torrc;  // the user's torrc beside the program; empty when there is none
  // Both empty: the client is started without a control port.
  std::wstring_view controlPortFile;
  std::wstring_view cookieFile;
  RelayAddress socks;  // in.reg's relay, on this machine
};

// The whole command line for CreateProcessW, the client's path first, each
// path quoted as CommandLineToArgvW and the C runtime read it. None when a
// path given is empty or holds a quote or a control character (one control
// file without the other included), the client's path ends in a backslash,
// or the SOCKS address is not on this machine.
std::optional<std::wstring> clientCommandLine(std::wstring_view clientPath, const ClientOptions& options);

}  // namespace relay
