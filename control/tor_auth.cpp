/*
 * Speaks the controller side of Tor's cookie authentication. readProtocolInfo turns a PROTOCOLINFO
 * reply into the offered methods and cookie path, chooseAuthMethod picks SAFECOOKIE or says why
 * none fits, and cookieFromFile checks the file's length. SafeCookieExchange then sends
 * AUTHCHALLENGE with the client nonce. Its answer reads the server's hash and nonce and computes
 * both HMACs over cookie, client nonce and server nonce. It yields the AUTHENTICATE line only once
 * the server's hash matches.
 */
#include "control/tor_auth.h"

#include <string_view>

#include "control/tor_control_commands.h"
#include "control/tor_control_words.h"

namespace relay {
namespace {

// These are HMAC keys, not messages: the server's proof is keyed with the first and ours with the
// second, each over the same 96-byte message.
constexpr std::string_view kServerToController = "Tor safe cookie authentication server-to-controller hash";
constexpr std::string_view kControllerToServer = "Tor safe cookie authentication controller-to-server hash";
// Upper case, so hexOf writes what Tor writes; bytesOfHex still reads either case.
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// Views the constant's characters as bytes without copying, so it can serve as an HMAC key.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// -1 marks a non-hex character, so bytesOfHex rejects the whole string.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Each method of a comma-separated METHODS list.
void readMethods(std::string_view list, ProtocolInfo& info) {
  // Unknown methods are ignored, and an empty entry from ",," matches nothing.
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view method = list.substr(0, comma);
    if (method == "NULL") info.null = true;
    if (method == "HASHEDPASSWORD") info.hashedPassword = true;
    if (method == "COOKIE") info.cookie = true;
    if (method == "SAFECOOKIE") info.safeCookie = true;
    // The last method has no comma after it; without this break npos+1 wraps to 0 and the loop
    // would never end.
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
}

// Compares in time that does not depend on where they differ.
bool sameHash(const Hash& a, const Hash& b) {
  // OR-ing every XOR reads all 32 bytes even after the first difference.
  std::uint8_t difference = 0;
  for (std::size_t i = 0; i < kHashSize; ++i) difference |= a[i] ^ b[i];
  return difference == 0;
}

}  // namespace

std::string hexOf(std::span<const std::uint8_t> bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // High nibble first: 0xA5 gives "A5".
    hex += kHexDigits[b >> 4];
    hex += kHexDigits[b & 0xF];
  }
  return hex;
}

bool bytesOfHex(std::string_view hex, std::span<std::uint8_t> out) {
  // The hex must be exactly twice the buffer, 64 characters for a 32-byte nonce; a bad character
  // found later returns false with `out` partly written.
  if (hex.size() != out.size() * 2) return false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int high = hexValue(hex[2 * i]);
    const int low = hexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

std::optional<ProtocolInfo> readProtocolInfo(const ControlReply& reply) {
  // Any status but 250, or a first line other than exactly "PROTOCOLINFO 1", gives none.
  if (!reply.ok() || reply.text() != "PROTOCOLINFO 1") return std::nullopt;
  ProtocolInfo info;
  bool sawAuth = false;
  for (const ReplyLine& line : reply.lines) {
    std::string_view text = line.text;
    const bool auth = takePrefix(text, "AUTH ");
    // Only AUTH and VERSION lines are read; every other line is skipped.
    if (!auth && !takePrefix(text, "VERSION ")) continue;
    const std::optional<std::vector<ControlWord>> words = controlWords(text);
    // One unreadable AUTH or VERSION line rejects the whole reply.
    if (!words) return std::nullopt;
    if (auth) {
      const std::string* methods = wordValue(*words, "METHODS");
      if (!methods) return std::nullopt;
      sawAuth = true;
      readMethods(*methods, info);
      if (const std::string* file = wordValue(*words, "COOKIEFILE")) info.cookieFile = *file;
    } else if (const std::string* version = wordValue(*words, "Tor")) {
      info.torVersion = *version;
    }
  }
  // A reply with no AUTH line offers nothing to choose from.
  if (!sawAuth) return std::nullopt;
  return info;
}

AuthMethod chooseAuthMethod(const ProtocolInfo& info) {
  // SAFECOOKIE wins even when NULL or COOKIE are offered too; those two are never chosen.
  if (info.safeCookie) return AuthMethod::SafeCookie;
  if (info.hashedPassword) return AuthMethod::PasswordOnly;
  return AuthMethod::Unusable;
}

std::optional<AuthCookie> cookieFromFile(std::span<const std::uint8_t> bytes) {
  // A file of 31 or 33 bytes is not taken.
  if (bytes.size() != kCookieSize) return std::nullopt;
  AuthCookie cookie;
  for (std::size_t i = 0; i < kCookieSize; ++i) cookie[i] = bytes[i];
  return cookie;
}

std::string SafeCookieExchange::challengeCommand() const {
  return "AUTHCHALLENGE SAFECOOKIE " + hexOf(clientNonce_) + std::string(commands::kLineEnd);
}

SafeCookieExchange::Answer SafeCookieExchange::answer(const ControlReply& challengeReply, HmacSha256& hmac) const {
  // A non-250 status means Tor refused the challenge itself.
  if (!challengeReply.ok()) return {Verdict::Refused, {}};
  std::string_view text = challengeReply.text();
  if (challengeReply.lines.size() != 1 || !takePrefix(text, "AUTHCHALLENGE ")) return {Verdict::Malformed, {}};
  const std::optional<std::vector<ControlWord>> words = controlWords(text);
  if (!words) return {Verdict::Malformed, {}};
  const std::string* serverHashHex = wordValue(*words, "SERVERHASH");
  const std::string* serverNonceHex = wordValue(*words, "SERVERNONCE");
  Hash serverHash;
  Nonce serverNonce;
  // Both values must be present and decode to exactly 32 bytes each.
  if (!serverHashHex || !serverNonceHex || !bytesOfHex(*serverHashHex, serverHash) ||
      !bytesOfHex(*serverNonceHex, serverNonce)) {
    return {Verdict::Malformed, {}};
  }

  // Cookie, client nonce, then server nonce: 32 + 32 + 32 = 96 bytes.
  std::array<std::uint8_t, kCookieSize + 2 * kNonceSize> message;
  auto at = message.begin();
  // AuthCookie and Nonce are the same array type, so all three parts fit one list of pointers.
  const Nonce& serverNonceRead = serverNonce;
  for (const AuthCookie* part : {&cookie_, &clientNonce_, &serverNonceRead}) {
    for (std::uint8_t b : *part) *at++ = b;
  }
  Hash expected;
  Hash ours;
  if (!hmac.compute(bytesOf(kServerToController), message, expected) ||
      !hmac.compute(bytesOf(kControllerToServer), message, ours)) {
    return {Verdict::HashFailed, {}};
  }
  // Tor's hash is checked before ours is sent, so a port that lacks the cookie never receives our
  // proof.
  if (!sameHash(expected, serverHash)) return {Verdict::ServerUnproven, {}};
  return {Verdict::Answered, "AUTHENTICATE " + hexOf(ours) + std::string(commands::kLineEnd)};
}

}  // namespace relay
