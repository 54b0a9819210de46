#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "helpers/relay_address.h"

namespace relay {

// Where the shipped in.reg sends the browser; also what earlier versions and
// crashed runs may have left in place.
inline constexpr RelayAddress kShippedRelay{L"127.0.0.1", 9050};

// The SOCKS server a proxy server value names: its "socks=" entry, or the
// value itself when it names one server; a scheme such as "socks5://" is
// dropped. None for a per-protocol list without a socks entry, a server
// without a port, a host longer than kHostMax, or anything that does not parse.
std::optional<RelayAddress> relayAddressFromProxyServer(std::wstring_view value);

// The longest proxy server value read; a longer one is not the relay's.
inline constexpr std::size_t kServerMax = 1023;

// The "ProxyServer" string a registry script writes last, read from the
// script's bytes (UTF-16 with its byte-order mark, or 8-bit), into `server`;
// false when there is none.
bool proxyServerInScript(const std::uint8_t* bytes, std::size_t size, wchar_t (&server)[kServerMax + 1]);

}  // namespace relay
