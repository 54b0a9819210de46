#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace relay {

// Where the client's control port listens: IPv4 loopback, in network order.
struct ControlEndpoint {
  std::uint8_t address[4] = {};
  std::uint16_t port = 0;
  bool operator==(const ControlEndpoint&) const = default;
};

// The control-port file's bytes: "PORT=127.0.0.1:NNNNN" and one line end
// (LF, or CRLF as Tor for Windows writes it). None for anything else, which
// includes a file Tor is still writing.
std::optional<ControlEndpoint> controlEndpointOfFile(std::string_view content);

}  // namespace relay
