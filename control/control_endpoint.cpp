/*
 * Parses the port file into an endpoint: the prefix, exactly one line end, then host and port
 * split at the last colon, the host in printable ASCII and naming IPv4 loopback.
 */
#include "control/control_endpoint.h"

#include <string>

#include "helpers/relay_address.h"

namespace relay {
namespace {

constexpr std::string_view kPortPrefix = "PORT=";

}  // namespace

std::optional<ControlEndpoint> controlEndpointOfFile(std::string_view content) {
  // Content shorter than the prefix gives a shorter substring that fails the compare.
  if (content.substr(0, kPortPrefix.size()) != kPortPrefix) return std::nullopt;
  content.remove_prefix(kPortPrefix.size());
  if (content.ends_with("\r\n")) {
    content.remove_suffix(2);
  } else if (content.ends_with('\n')) {
    content.remove_suffix(1);
  } else {
    // No line end yet: Tor may still be writing, so the file is read again later.
    return std::nullopt;
  }
  const std::size_t colon = content.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view host = content.substr(0, colon);
  const std::optional<std::uint16_t> port = portOfText(content.substr(colon + 1));
  if (!port) return std::nullopt;
  std::wstring wideHost;
  for (char c : host) {
    // Space, control characters and any byte above '~' reject the file.
    if (c < '!' || c > '~') return std::nullopt;
    wideHost += static_cast<wchar_t>(c);
  }
  ControlEndpoint endpoint;
  if (!loopbackV4Bytes(wideHost, endpoint.address)) return std::nullopt;
  endpoint.port = *port;
  return endpoint;
}

}  // namespace relay
