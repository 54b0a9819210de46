#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "skin/zlib_checksums.h"

namespace {

// The small Adler-32 checks the skin's stream in place of zlib's: it must
// agree with the library's for every length, in one go and piece by piece.
TEST(ZlibChecksums, AdlerAgreesWithTheLibrary) {
  std::vector<std::uint8_t> data(20000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((i * 7919u) ^ (i >> 5));
  data[100] = 0xFF;
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{5552}, std::size_t{5553},
                           std::size_t{20000}}) {
    SCOPED_TRACE(size);
    const auto zAdler = adler32(adler32(0, Z_NULL, 0), data.data(), static_cast<uInt>(size));
    EXPECT_EQ(skin::adler32Update(1, data.data(), size), zAdler);
    const std::size_t half = size / 2;
    EXPECT_EQ(skin::adler32Update(skin::adler32Update(1, data.data(), half), data.data() + half, size - half), zAdler);
  }
  // The check value every Adler-32 is known by.
  const std::string nine = "123456789";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(nine.data());
  EXPECT_EQ(skin::adler32Update(1, bytes, nine.size()), 0x091E01DEu);
}

}  // namespace
