#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "helpers/relay_address.h"

namespace {

TEST(PortOfText, DigitsAloneFromOneTo65535InEitherWidth) {
  const struct {
    std::string_view text;
    std::optional<std::uint16_t> port;
  } cases[] = {
      {"1", 1},       {"9050", 9050}, {"65535", 65535}, {"08080", 8080}, {"0", std::nullopt},
      {"65536", std::nullopt}, {"99999", std::nullopt}, {"123456", std::nullopt}, {"", std::nullopt},
      {"+80", std::nullopt},   {" 80", std::nullopt},   {"80 ", std::nullopt},    {"8x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(relay::portOfText(c.text), c.port);
    EXPECT_EQ(relay::portOfText(std::wstring(c.text.begin(), c.text.end())), c.port);
  }
  EXPECT_EQ(relay::portOfNumber(0), std::nullopt);
  EXPECT_EQ(relay::portOfNumber(65536), std::nullopt);
  EXPECT_EQ(relay::portOfNumber(443), std::optional<std::uint16_t>(443));
}

}  // namespace
