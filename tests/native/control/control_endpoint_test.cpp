/*
 * Checks controlEndpointOfFile, which turns the text of a control port file into a loopback IPv4
 * address and port, or into nothing.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "control/control_endpoint.h"

namespace {

using relay::ControlEndpoint;

// Only one "PORT=" line ending in LF or CRLF is accepted, with an address under 127 and a port of
// 1–65535 in plain digits. An unterminated line, another address, IPv6, a sign, a space, a second
// line, a lower-case key or a trailing blank line each yield nullopt.
TEST(ControlPortFile, TheLoopbackPortTorWroteIsRead) {
  const struct {
    std::string content;
    std::optional<ControlEndpoint> endpoint;
  } cases[] = {
      {"PORT=127.0.0.1:45231\n", ControlEndpoint{{127, 0, 0, 1}, 45231}},
      {"PORT=127.0.0.1:45231\r\n", ControlEndpoint{{127, 0, 0, 1}, 45231}},
      {"PORT=127.0.0.1:1\n", ControlEndpoint{{127, 0, 0, 1}, 1}},
      {"PORT=127.0.0.1:65535\n", ControlEndpoint{{127, 0, 0, 1}, 65535}},
      {"PORT=127.3.2.1:9051\n", ControlEndpoint{{127, 3, 2, 1}, 9051}},
      {"PORT=127.0.0.1:45231", std::nullopt},  // still being written
      {"PORT=127.0.0.1:", std::nullopt},
      {"", std::nullopt},
      {"PORT=10.0.0.1:9051\n", std::nullopt},
      {"PORT=0.0.0.0:9051\n", std::nullopt},
      {"PORT=[::1]:9051\n", std::nullopt},
      {"PORT=127.0.0.1:0\n", std::nullopt},
      {"PORT=127.0.0.1:65536\n", std::nullopt},
      {"PORT=127.0.0.1:100000\n", std::nullopt},
      {"PORT=127.0.0.1:9x51\n", std::nullopt},
      {"PORT=127.0.0.1:+9051\n", std::nullopt},
      {"PORT=127.0.0.1 :9051\n", std::nullopt},
      {"PORT=127.0.0.1:9051\nPORT=127.0.0.1:9052\n", std::nullopt},
      {"UNIX_PORT=/run/tor/control\n", std::nullopt},
      {"port=127.0.0.1:9051\n", std::nullopt},
      {"PORT=127.0.0.1:9051\n\n", std::nullopt},
  };
  for (const auto& c : cases) {
    // Names the file content in any failure, since the table rows carry no other label.
    SCOPED_TRACE(c.content);
    EXPECT_EQ(relay::controlEndpointOfFile(c.content), c.endpoint);
  }
}

}  // namespace
