#pragma once

#include <cstddef>
#include <cstdint>

namespace skin {

// zlib's Adler-32, plainly: the library's own is kilobytes of unrolled code,
// and the skin's stream needs the sum of a few hundred kilobytes once.
// Continues the value given.
std::uint32_t adler32Update(std::uint32_t adler, const std::uint8_t* data, std::size_t size);

}  // namespace skin
