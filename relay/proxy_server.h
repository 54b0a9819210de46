#pragma once

#include <string_view>

namespace relay {

// Where the relay client listens, as the registry scripts name it.
inline constexpr std::wstring_view kRelayAddress = L"127.0.0.1:9050";

// True when a proxy server value ("host:port", "socks=host:port",
// "http=a:1;socks=socks5://b:2", any case) sends some protocol to `address`.
bool namesAddress(std::wstring_view proxyServer, std::wstring_view address);

}  // namespace relay
