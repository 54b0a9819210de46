#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A Bridge line as Tor reads it: "[transport] address:port [fingerprint]
// [key=value ...]", read once, so that whatever Tor later says of a bridge
// can be told apart by the address or the identity it names.
namespace relay {

struct BridgeLine {
  std::string text;         // the whole line, as given to Tor
  std::string transport;    // "obfs4"; empty for a bridge without one
  std::string host;         // an IPv6 host without its brackets
  std::uint16_t port = 0;
  std::string fingerprint;  // 40 hex digits in upper case; empty when none

  // Tor names a peer "host:port", an IPv6 host in brackets in its log and
  // bare in its bootstrap events; an IPv6 host may be written in any of its
  // forms.
  bool isAt(std::string_view peer) const;
  // Tor's hex identity of a relay, any case, with or without its "$".
  bool hasIdentity(std::string_view identity) const;
};

std::optional<BridgeLine> readBridgeLine(std::string_view line);

}  // namespace relay
