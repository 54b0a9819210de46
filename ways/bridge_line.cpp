/*
 * Reads a Bridge line word by word into transport, host, port and fingerprint, then tells whether
 * a peer or an identity Tor names is that bridge. Hosts are parsed by hand: IPv4 into four bytes,
 * and IPv6, with "::" and an IPv4 tail, into sixteen bytes, so that two spellings of one IPv6
 * address compare equal. Words after the fingerprint are kept only in text.
 */
#include "ways/bridge_line.h"

#include <array>
#include <cstddef>
#include <vector>

namespace relay {
namespace {

constexpr std::size_t kFingerprintDigits = 40;

std::optional<unsigned> hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  // Setting bit 0x20 folds 'A' to 'F' onto 'a' to 'f'; no other byte lands in that range.
  const char lower = static_cast<char>(c | 0x20);
  if (lower >= 'a' && lower <= 'f') return static_cast<unsigned>(lower - 'a' + 10);
  return std::nullopt;
}

// An empty text counts as all hex, so callers check the length first.
bool allHex(std::string_view text) {
  for (char c : text) {
    if (!hexDigit(c)) return false;
  }
  return true;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

std::optional<std::uint16_t> portOf(std::string_view text) {
  // Five digits at most keep the sum far from overflow; leading zeros pass, so "080" is port 80,
  // while "0" and "65536" fail.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<unsigned>(c - '0');
  }
  if (port == 0 || port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

using Ipv6 = std::array<std::uint8_t, 16>;

// Dotted IPv4, four parts of 0 to 255.
std::optional<std::array<std::uint8_t, 4>> ipv4Of(std::string_view text) {
  std::array<std::uint8_t, 4> out{};
  for (std::size_t part = 0; part < 4; ++part) {
    // The first three parts must end at a dot; the last runs to the end, so "1.2.3.4.5" fails when
    // its last part "4.5" meets a non-digit.
    const std::size_t dot = part < 3 ? text.find('.') : text.size();
    const std::string_view digits = text.substr(0, dot);
    if (dot == std::string_view::npos || digits.empty() || digits.size() > 3) return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) return std::nullopt;
    out[part] = static_cast<std::uint8_t>(value);
    text.remove_prefix(part < 3 ? dot + 1 : dot);
  }
  return out;
}

// The 16-bit groups of one side of "::", an IPv4 tail allowed at the end.
std::optional<std::vector<std::uint16_t>> groupsOf(std::string_view text, bool tailAllowed) {
  std::vector<std::uint16_t> groups;
  while (!text.empty()) {
    const std::size_t colon = text.find(':');
    const std::string_view group = text.substr(0, colon);
    if (colon == std::string_view::npos && tailAllowed && group.find('.') != std::string_view::npos) {
      const auto v4 = ipv4Of(group);
      if (!v4) return std::nullopt;
      groups.push_back(static_cast<std::uint16_t>((*v4)[0] << 8 | (*v4)[1]));
      groups.push_back(static_cast<std::uint16_t>((*v4)[2] << 8 | (*v4)[3]));
      return groups;
    }
    if (group.empty() || group.size() > 4 || !allHex(group)) return std::nullopt;
    unsigned value = 0;
    for (char c : group) value = value * 16 + *hexDigit(c);
    groups.push_back(static_cast<std::uint16_t>(value));
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
    // Empty text gives no groups, but a leading or trailing colon, as in "1:2:", fails.
    if (text.empty()) return std::nullopt;
  }
  return groups;
}

std::optional<Ipv6> ipv6Of(std::string_view text) {
  // Only the first "::" splits; a second one leaves an empty group in the tail, so "1::2::3"
  // fails.
  const std::size_t gap = text.find("::");
  std::optional<std::vector<std::uint16_t>> head;
  std::optional<std::vector<std::uint16_t>> tail = std::vector<std::uint16_t>();
  if (gap == std::string_view::npos) {
    head = groupsOf(text, true);
    if (!head || head->size() != 8) return std::nullopt;
  } else {
    head = groupsOf(text.substr(0, gap), false);
    tail = groupsOf(text.substr(gap + 2), true);
    // At most seven groups, so "::" stands for one zero group or more; "1::8" puts 1 in group 0
    // and 8 in group 7.
    if (!head || !tail || head->size() + tail->size() > 7) return std::nullopt;
  }
  Ipv6 out{};
  for (std::size_t i = 0; i < head->size(); ++i) {
    out[2 * i] = static_cast<std::uint8_t>((*head)[i] >> 8);
    out[2 * i + 1] = static_cast<std::uint8_t>((*head)[i]);
  }
  // Tail groups sit against the end: a tail of one group lands in group 7, bytes 14 and 15.
  for (std::size_t i = 0, at = 8 - tail->size(); i < tail->size(); ++i, ++at) {
    out[2 * at] = static_cast<std::uint8_t>((*tail)[i] >> 8);
    out[2 * at + 1] = static_cast<std::uint8_t>((*tail)[i]);
  }
  return out;
}

struct Peer {
  std::string_view host;
  std::uint16_t port = 0;
};

// "host:port", "[v6]:port" or a bare "v6:port", the port after the last colon.
std::optional<Peer> peerOf(std::string_view text) {
  // The last colon separates the port, so both "[::1]:443" and the bare "::1:443" give host "::1"
  // and port 443; a stray bracket fails.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint16_t> port = portOf(text.substr(colon + 1));
  std::string_view host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  } else if (host.find_first_of("[]") != std::string_view::npos) {
    return std::nullopt;
  }
  if (!port || host.empty()) return std::nullopt;
  return Peer{host, *port};
}

bool sameHost(std::string_view a, std::string_view b) {
  const std::optional<Ipv6> a6 = ipv6Of(a);
  const std::optional<Ipv6> b6 = ipv6Of(b);
  // When either side reads as IPv6, both must, and their bytes must match: "::1" equals
  // "0:0:0:0:0:0:0:1".
  if (a6 || b6) return a6 && b6 && *a6 == *b6;
  if (a.size() != b.size()) return false;
  // Every byte is compared with bit 0x20 set, so letters match in either case.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  }
  return true;
}

// Skips leading spaces and stops before the next space, which the following call skips; rest made
// only of spaces gives an empty word.
std::string_view takeWord(std::string_view& rest) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const std::size_t end = rest.find(' ');
  const std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  return word;
}

}  // namespace

bool BridgeLine::isAt(std::string_view peer) const {
  const std::optional<Peer> named = peerOf(peer);
  return named && named->port == port && sameHost(named->host, host);
}

bool BridgeLine::hasIdentity(std::string_view identity) const {
  // The fingerprint is stored in upper case, so the identity is raised to match; a line without a
  // fingerprint matches no identity.
  if (!identity.empty() && identity.front() == '$') identity.remove_prefix(1);
  return !fingerprint.empty() && upper(identity) == fingerprint;
}

std::optional<BridgeLine> readBridgeLine(std::string_view line) {
  BridgeLine bridge;
  bridge.text = std::string(line);
  std::string_view rest = line;
  std::string_view word = takeWord(rest);
  // A transport's name is a C identifier; an address is not.
  if (!word.empty() && word.find_first_of(":[.") == std::string_view::npos) {
    bridge.transport = std::string(word);
    word = takeWord(rest);
  }
  const std::optional<Peer> peer = peerOf(word);
  if (!peer) return std::nullopt;
  // An IPv6 host in brackets, and only such a host.
  const bool bracketed = word.front() == '[';
  // A host with a colon must be bracketed, and bracketed text must read as IPv6: "::1:443" and
  // "[name]:443" both fail.
  if ((bracketed || peer->host.find(':') != std::string_view::npos) && (!bracketed || !ipv6Of(peer->host))) {
    return std::nullopt;
  }
  bridge.host = std::string(peer->host);
  bridge.port = peer->port;
  word = takeWord(rest);
  // A third word that is not 40 hex digits, such as a key=value, leaves the fingerprint empty
  // without failing the line.
  if (word.size() == kFingerprintDigits && allHex(word)) bridge.fingerprint = upper(word);
  return bridge;
}

}  // namespace relay
