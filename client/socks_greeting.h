#pragma once

#include <cstddef>
#include <cstdint>

namespace relay {

// A SOCKS5 client's first words: version 5, one method, "no authentication".
inline constexpr std::uint8_t kSocksGreeting[] = {5, 1, 0};

enum class GreetingAnswer { Incomplete, Accepted, Refused };

// What the server's answer so far says: exactly version 5 with "no
// authentication" chosen is a relay the browser can use.
GreetingAnswer checkGreetingAnswer(const std::uint8_t* answer, std::size_t size);

}  // namespace relay
