#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "control/tor_control_reply.h"

// Proving to Tor that we may use its control port: by the cookie file it
// wrote, never by a password.
namespace relay {

inline constexpr std::size_t kCookieSize = 32;
inline constexpr std::size_t kNonceSize = 32;
inline constexpr std::size_t kHashSize = 32;
using AuthCookie = std::array<std::uint8_t, kCookieSize>;
using Nonce = std::array<std::uint8_t, kNonceSize>;
using Hash = std::array<std::uint8_t, kHashSize>;

// What PROTOCOLINFO says.
struct ProtocolInfo {
  bool null = false;
  bool hashedPassword = false;
  bool cookie = false;
  bool safeCookie = false;
  std::string cookieFile;  // unescaped, in Tor's bytes; empty when not named
  std::string torVersion;
};

// None when the reply is no successful PROTOCOLINFO of version 1.
std::optional<ProtocolInfo> readProtocolInfo(const ControlReply& reply);

// SAFECOOKIE alone: the plain cookie would go to whatever answers. PasswordOnly:
// Tor wants a password we do not have; Unusable: it offers nothing we take (an
// open port, or the plain cookie alone, is not the client we started).
enum class AuthMethod { SafeCookie, PasswordOnly, Unusable };
AuthMethod chooseAuthMethod(const ProtocolInfo& info);

// The cookie file's bytes; none unless it holds exactly a cookie.
std::optional<AuthCookie> cookieFromFile(std::span<const std::uint8_t> bytes);

// HMAC-SHA256 as the system provides it; false when it could not compute.
class HmacSha256 {
 public:
  virtual bool compute(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message, Hash& mac) = 0;

 protected:
  ~HmacSha256() = default;
};

// SAFECOOKIE: both sides prove they know the cookie without sending it, each
// over both nonces, so that a port that is not our Tor learns nothing.
class SafeCookieExchange {
 public:
  // `clientNonce` comes from the system's random source.
  SafeCookieExchange(const AuthCookie& cookie, const Nonce& clientNonce) : cookie_(cookie), clientNonce_(clientNonce) {}

  std::string challengeCommand() const;

  // Refused: Tor said no to the challenge; Malformed: its reply does not read;
  // ServerUnproven: Tor's hash is wrong, so it does not know our cookie;
  // HashFailed: the system's HMAC failed.
  enum class Verdict { Answered, Refused, Malformed, ServerUnproven, HashFailed };
  struct Answer {
    Verdict verdict = Verdict::Malformed;
    std::string command;  // AUTHENTICATE with our hash, when answered
  };
  Answer answer(const ControlReply& challengeReply, HmacSha256& hmac) const;

 private:
  AuthCookie cookie_;
  Nonce clientNonce_;
};

// Bytes as upper-case hexadecimal, as Tor writes them.
std::string hexOf(std::span<const std::uint8_t> bytes);
// Hexadecimal of exactly `out.size()` bytes, either case.
bool bytesOfHex(std::string_view hex, std::span<std::uint8_t> out);

}  // namespace relay
