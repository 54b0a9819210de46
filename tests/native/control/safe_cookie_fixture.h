#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "control/tor_auth.h"

// The SAFECOOKIE exchange worked out by hand (tor_auth_test.cpp): the cookie
// and both nonces count up from a byte; the hashes follow from them.
namespace safe_cookie_fixture {

template <std::size_t N>
std::array<std::uint8_t, N> counting(std::uint8_t first) {
  std::array<std::uint8_t, N> bytes{};
  for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

inline const relay::AuthCookie kCookie = counting<32>(0x00);
inline const relay::Nonce kClientNonce = counting<32>(0x40);
inline const std::string kServerNonceHex = "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF";
inline const std::string kServerHashHex = "3A47A0AF0F1300AED04EA3BF016765BACBB425C4A33E1BEA5483F5E130EF34E6";
inline const std::string kClientHashHex = "A92EA96C55FE3FE1A2ABA93FDC6365E8FCFFC7B581869117D344B8B049146E89";
inline const std::string kChallenge =
    "250 AUTHCHALLENGE SERVERHASH=" + kServerHashHex + " SERVERNONCE=" + kServerNonceHex + "\r\n";

// Tor's replies around the exchange, as the pump's tests play them.
inline const std::string kInfo =
    "250-PROTOCOLINFO 1\r\n250-AUTH METHODS=COOKIE,SAFECOOKIE COOKIEFILE=\"C:\\\\c\"\r\n"
    "250-VERSION Tor=\"0.4.9.11\"\r\n250 OK\r\n";
inline const std::string kOk = "250 OK\r\n";
inline const std::string kListeners = "250-net/listeners/socks=\"127.0.0.1:9050\"\r\n250 OK\r\n";

}  // namespace safe_cookie_fixture
