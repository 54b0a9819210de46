#pragma once

#include <cstddef>
#include <cstdint>

namespace skin {

// zlib's two checksums, computed bit by bit: the library's own come with
// kilobytes of tables, and the skin's stream needs the Adler-32 of a few
// hundred kilobytes once. Each continues the value given.
std::uint32_t adler32Update(std::uint32_t adler, const std::uint8_t* data, std::size_t size);
std::uint32_t crc32Update(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

}  // namespace skin
