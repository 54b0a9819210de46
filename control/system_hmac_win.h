#pragma once

#include <cstdint>
#include <span>

#include "control/tor_auth.h"
#include "win/handles_win.h"

namespace relay {

// HMAC-SHA256 and random bytes from the system's CNG (bcrypt.dll, Vista
// and later), loaded from the system folder for this object's life.
class SystemHmacSha256 final : public HmacSha256 {
 public:
  SystemHmacSha256();
  bool compute(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message, Hash& mac) override;
  // Bytes from the system's preferred random source.
  bool random(std::span<std::uint8_t> bytes);

 private:
  win::Library library_;
};

}  // namespace relay
