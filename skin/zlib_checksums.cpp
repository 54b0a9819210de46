#include "skin/zlib_checksums.h"

namespace skin {
namespace {

constexpr std::uint32_t kAdlerBase = 65521;
// The most bytes whose sums cannot overflow 32 bits before the modulo.
constexpr std::size_t kAdlerRun = 5552;

}  // namespace

std::uint32_t adler32Update(std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
  std::uint32_t a = adler & 0xFFFF;
  std::uint32_t b = adler >> 16;
  while (size > 0) {
    std::size_t run = size < kAdlerRun ? size : kAdlerRun;
    size -= run;
    while (run-- > 0) {
      a += *data++;
      b += a;
    }
    a %= kAdlerBase;
    b %= kAdlerBase;
  }
  return (b << 16) | a;
}

}  // namespace skin
