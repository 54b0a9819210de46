#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace relay {

// Where the browser is sent and the client listens: a SOCKS server's host
// (brackets of an IPv6 address dropped) and port. A fixed buffer: copied as
// plain bytes.
struct RelayAddress {
  static constexpr std::size_t kHostMax = 63;
  wchar_t host[kHostMax + 1] = {};
  std::uint16_t port = 0;
  bool operator==(const RelayAddress&) const = default;
};

// A port as text: decimal digits alone, 1 to 65535.
std::optional<std::uint16_t> portOfText(std::string_view text);
std::optional<std::uint16_t> portOfText(std::wstring_view text);
// A port as a number, as a registry value holds it.
std::optional<std::uint16_t> portOfNumber(std::uint32_t number);

enum class Loopback { No, V4, V6 };
// Only an address on this machine can be checked for the client's port.
Loopback loopbackKind(std::wstring_view host);

// The IPv4 loopback address's four bytes, for a host that loopbackKind calls V4.
bool loopbackV4Bytes(std::wstring_view host, std::uint8_t (&bytes)[4]);

// Whether a listener at `listener` (an address, as Tor names it) is where the
// browser reaches `relayHost`: "localhost" at 127.0.0.1 or ::1, addresses by
// their value, names by their text.
bool listenerReachedAs(std::wstring_view listener, std::wstring_view relayHost);

// Host names compare without regard to ASCII case.
bool sameHost(std::wstring_view a, std::wstring_view b);
bool sameIgnoringCase(std::wstring_view a, std::wstring_view b);

}  // namespace relay
