#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace skin {

// Inflates one whole zlib stream (RFC 1950).  nullopt when the stream is
// damaged, incomplete, followed by anything, needs a preset dictionary, or
// would inflate to more than `limit` bytes.
std::optional<std::vector<std::uint8_t>> inflateZlib(std::span<const std::uint8_t> stream, std::size_t limit);

}  // namespace skin
