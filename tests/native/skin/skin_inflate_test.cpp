#include "skin/skin_inflate.h"

#include <gtest/gtest.h>

#include "tests/native/skin/skin_test_support.h"

namespace {

using skintest::Bytes;

Bytes counting(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

struct InflateCase {
  const char* what;
  Bytes stream;
  std::size_t limit;
  std::optional<Bytes> result;
};

TEST(Inflate, WholeStreamsWithinTheLimitOnly) {
  const Bytes data = counting(200000);
  const Bytes stream = skintest::deflateBytes(data);
  Bytes trailing = stream;
  trailing.push_back(0);
  const Bytes truncated(stream.begin(), stream.end() - 1);
  const Bytes headerOnly(stream.begin(), stream.begin() + 2);
  const Bytes body(stream.begin() + 2, stream.end());
  // A header naming other settings; each keeps the header check right.
  const auto withHeader = [&](std::uint8_t cmf, std::uint8_t flg, Bytes extra = {}) {
    Bytes out{cmf, flg};
    out.insert(out.end(), extra.begin(), extra.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  Bytes badChecksum = stream;
  badChecksum.back() ^= 1;
  Bytes badHeaderCheck = stream;
  badHeaderCheck[1] ^= 1;
  const InflateCase cases[] = {
      {"exactly the limit", stream, data.size(), data},
      {"one byte over the limit", stream, data.size() - 1, std::nullopt},
      {"far over the limit", stream, 1000, std::nullopt},
      {"empty data", skintest::deflateBytes({}), 0, Bytes{}},
      {"no stream", {}, 1000, std::nullopt},
      {"header only", headerOnly, data.size(), std::nullopt},
      {"truncated", truncated, data.size(), std::nullopt},
      {"trailing byte", trailing, data.size(), std::nullopt},
      {"raw deflate", body, data.size(), std::nullopt},
      {"wrong checksum", badChecksum, data.size(), std::nullopt},
      {"wrong header check", badHeaderCheck, data.size(), std::nullopt},
      {"preset dictionary", withHeader(0x78, 0x20, {0, 0, 0, 1}), data.size(), std::nullopt},
      {"window over 32 KB", withHeader(0x88, 0x1C), data.size(), std::nullopt},
      {"not deflate", withHeader(0x77, 0x09), data.size(), std::nullopt},
      {"smallest window", withHeader(0x08, 0x1D), data.size(), data},
  };
  for (const auto& c : cases) EXPECT_EQ(skin::inflateZlib(c.stream, c.limit), c.result) << c.what;
}

}  // namespace
