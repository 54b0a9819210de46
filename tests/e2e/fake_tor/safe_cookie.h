// Tor's cookie and its SAFECOOKIE proofs, computed with the system's
// cryptography (bcrypt.dll), and the hexadecimal Tor writes them in.
#pragma once

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fake_tor {

inline constexpr size_t kCookieSize = 32;
inline constexpr size_t kNonceSize = 32;
inline constexpr size_t kHashSize = 32;
using Bytes = std::string;  // raw bytes
using Hash = std::array<uint8_t, kHashSize>;

inline constexpr std::string_view kServerToControllerKey = "Tor safe cookie authentication server-to-controller hash";
inline constexpr std::string_view kControllerToServerKey = "Tor safe cookie authentication controller-to-server hash";

// From the system's random source; none when it fails.
inline std::optional<Bytes> random_bytes(size_t count) {
  Bytes bytes(count, '\0');
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(count),
                                      BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return std::nullopt;
  }
  return bytes;
}

class HmacSha256 {
 public:
  HmacSha256() {
    if (!BCRYPT_SUCCESS(
            BCryptOpenAlgorithmProvider(&algorithm_, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
      algorithm_ = nullptr;
    }
  }
  ~HmacSha256() {
    if (algorithm_) BCryptCloseAlgorithmProvider(algorithm_, 0);
  }
  HmacSha256(const HmacSha256&) = delete;
  HmacSha256& operator=(const HmacSha256&) = delete;

  std::optional<Hash> mac(std::string_view key, std::string_view message) const {
    if (!algorithm_) return std::nullopt;
    HashObject hash;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(algorithm_, &hash.handle, nullptr, 0, bytes_of(key),
                                         static_cast<ULONG>(key.size()), 0))) {
      return std::nullopt;
    }
    Hash out{};
    if (!BCRYPT_SUCCESS(BCryptHashData(hash.handle, bytes_of(message), static_cast<ULONG>(message.size()), 0)) ||
        !BCRYPT_SUCCESS(BCryptFinishHash(hash.handle, out.data(), static_cast<ULONG>(out.size()), 0))) {
      return std::nullopt;
    }
    return out;
  }

 private:
  static PUCHAR bytes_of(std::string_view text) {
    return reinterpret_cast<PUCHAR>(const_cast<char*>(text.data()));
  }

  struct HashObject {
    HashObject() = default;
    ~HashObject() {
      if (handle) BCryptDestroyHash(handle);
    }
    HashObject(const HashObject&) = delete;
    HashObject& operator=(const HashObject&) = delete;
    BCRYPT_HASH_HANDLE handle = nullptr;
  };

  BCRYPT_ALG_HANDLE algorithm_ = nullptr;
};

// Both proofs of one AUTHCHALLENGE, over the cookie and both nonces.
struct SafeCookieProofs {
  Hash server;
  Hash controller;
};

inline std::optional<SafeCookieProofs> safe_cookie_proofs(const Bytes& cookie, const Bytes& clientNonce,
                                                          const Bytes& serverNonce) {
  const HmacSha256 hmac;
  const Bytes message = cookie + clientNonce + serverNonce;
  const auto server = hmac.mac(kServerToControllerKey, message);
  const auto controller = hmac.mac(kControllerToServerKey, message);
  if (!server || !controller) return std::nullopt;
  return SafeCookieProofs{*server, *controller};
}

// Upper case, as Tor writes it.
inline std::string hex_of(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0xF];
  }
  return hex;
}

// Either case; none for an odd length or anything but hexadecimal digits.
inline std::optional<Bytes> bytes_of_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  Bytes bytes;
  for (size_t at = 0; at < hex.size(); at += 2) {
    const int high = digit(hex[at]);
    const int low = digit(hex[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high << 4 | low);
  }
  return bytes;
}

inline bool same_bytes(const Hash& hash, const Bytes& bytes) {
  return bytes.size() == hash.size() && std::equal(hash.begin(), hash.end(), bytes.begin(),
                                                   [](uint8_t h, char b) { return h == static_cast<uint8_t>(b); });
}

}  // namespace fake_tor
