#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace relay {

// Where the browser is sent: a SOCKS server's host (brackets of an IPv6
// address dropped) and port. A fixed buffer: copied as plain bytes.
struct RelayAddress {
  static constexpr std::size_t kHostMax = 63;
  wchar_t host[kHostMax + 1] = {};
  std::uint16_t port = 0;
  bool operator==(const RelayAddress&) const = default;
};

// Where the shipped in.reg sends the browser; also what earlier versions and
// crashed runs may have left in place.
inline constexpr RelayAddress kShippedRelay{L"127.0.0.1", 9050};

// The SOCKS server a proxy server value names: its "socks=" entry, or the
// value itself when it names one server; a scheme such as "socks5://" is
// dropped. None for a per-protocol list without a socks entry, a server
// without a port, a host longer than kHostMax, or anything that does not parse.
std::optional<RelayAddress> relayAddressFromProxyServer(std::wstring_view value);

enum class Loopback { No, V4, V6 };
// Only an address on this machine can be checked for the client's port.
Loopback loopbackKind(std::wstring_view host);

// The IPv4 loopback address's four bytes, for a host that loopbackKind calls V4.
bool loopbackV4Bytes(std::wstring_view host, std::uint8_t (&bytes)[4]);

// Host names compare without regard to ASCII case.
bool sameHost(std::wstring_view a, std::wstring_view b);

// The longest proxy server value read; a longer one is not the relay's.
inline constexpr std::size_t kServerMax = 1023;

// The "ProxyServer" string a registry script writes last, read from the
// script's bytes (UTF-16 with its byte-order mark, or 8-bit), into `server`;
// false when there is none.
bool proxyServerInScript(const std::uint8_t* bytes, std::size_t size, wchar_t (&server)[kServerMax + 1]);

}  // namespace relay
