#include "client/port_owner.h"

namespace relay {
namespace {

bool allZero(const std::uint8_t* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// "::1" is fifteen zero bytes and a one.
bool isV6Loopback(const std::uint8_t (&address)[16]) { return allZero(address, 15) && address[15] == 1; }

}  // namespace

std::optional<std::uint32_t> listenerOwner(const Listener* listeners, std::size_t count, const RelayAddress& relay) {
  const Loopback kind = loopbackKind(relay.host);
  std::uint8_t v4[4] = {};
  if (kind == Loopback::No || (kind == Loopback::V4 && !loopbackV4Bytes(relay.host, v4))) return std::nullopt;
  const bool v6 = kind == Loopback::V6;
  std::optional<std::uint32_t> everyAddress;
  for (std::size_t i = 0; i < count; ++i) {
    const Listener& l = listeners[i];
    if (l.v6 != v6 || l.port != relay.port) continue;
    const std::size_t size = v6 ? 16 : 4;
    const bool own = v6 ? isV6Loopback(l.address)
                        : l.address[0] == v4[0] && l.address[1] == v4[1] && l.address[2] == v4[2] &&
                              l.address[3] == v4[3];
    if (own) return l.ownerId;
    if (allZero(l.address, size) && !everyAddress) everyAddress = l.ownerId;
  }
  return everyAddress;
}

}  // namespace relay
