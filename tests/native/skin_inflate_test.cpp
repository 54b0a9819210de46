#include "skin/skin_inflate.h"

#include <gtest/gtest.h>

#include "tests/native/skin_test_support.h"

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
  const InflateCase cases[] = {
      {"exactly the limit", stream, data.size(), data},
      {"one byte over the limit", stream, data.size() - 1, std::nullopt},
      {"far over the limit", stream, 1000, std::nullopt},
      {"empty data", skintest::deflateBytes({}), 0, Bytes{}},
      {"no stream", {}, 1000, std::nullopt},
      {"header only", headerOnly, data.size(), std::nullopt},
      {"truncated", truncated, data.size(), std::nullopt},
      {"trailing byte", trailing, data.size(), std::nullopt},
      {"raw deflate", Bytes(stream.begin() + 2, stream.end()), data.size(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(skin::inflateZlib(c.stream, c.limit), c.result) << c.what;
}

}  // namespace
