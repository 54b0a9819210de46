#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "helpers/relay_address.h"

namespace relay {

// One listening TCP socket as the system's table has it.
struct Listener {
  bool v6 = false;
  std::uint8_t address[16] = {};  // IPv4 in the first four bytes
  std::uint16_t port = 0;
  std::uint32_t ownerId = 0;  // 0: the system does not say
};

// The process whose socket takes a connection to `relay`: a listener on the
// relay's own address before one on every address of its kind. 0 when the
// system does not name the owner (Wine names none); none when nothing
// listens there. Only a relay on this machine has listeners to look at.
std::optional<std::uint32_t> listenerOwner(const Listener* listeners, std::size_t count, const RelayAddress& relay);

// Who holds the relay's port, as far as can be told.
enum class PortHolder { Unknown, Client, Foreign };

}  // namespace relay
