/*
 * Checks that readBridgeLine splits a Tor bridge line into transport, host, port and fingerprint
 * while keeping the whole line as text, and that it rejects lines whose address or port cannot be
 * read. Also checks that a parsed BridgeLine recognises itself by a peer address written the ways
 * Tor writes one, and by an identity written in either case, with or without a leading dollar
 * sign.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ways/bridge_line.h"

namespace {

using relay::BridgeLine;
using relay::readBridgeLine;

// A 40-digit identity in upper case. The IPv6 case shows that a lower-case fingerprint is also
// read back in upper case.
constexpr const char* kFingerprint = "8838024498816A039FCBBAB14E6F40A0843051FA";

TEST(BridgeLine, ReadsTransportAddressAndIdentityOfEveryKind) {
  struct Case {
    std::string line;
    // The expected text field stays empty because the loop compares read->text against the input
    // line itself, so leading and trailing blanks must survive.
    std::optional<BridgeLine> read;  // text aside
  };
  // A short identity such as the snowflake line's gives an empty fingerprint, and a line that
  // starts with an address gives an empty transport. An unbracketed IPv6 host, a bracketed
  // non-address, a missing port, port 0 or port 65536 give no line at all.
  const Case cases[] = {
      {std::string("obfs4 192.95.36.142:443 ") + kFingerprint + " cert=abc iat-mode=1",
       BridgeLine{{}, "obfs4", "192.95.36.142", 443, kFingerprint}},
      {"obfs4 [2a0c:4d80:42:702::1]:27015 c5b7cd6946ff10c5b3e89691a7d3f2c122d2117c cert=x iat-mode=0",
       BridgeLine{{}, "obfs4", "2a0c:4d80:42:702::1", 27015, "C5B7CD6946FF10C5B3E89691A7D3F2C122D2117C"}},
      {"snowflake 192.0.2.3:80 2B28 fingerprint=2B28 url=https://broker.example/",
       BridgeLine{{}, "snowflake", "192.0.2.3", 80, ""}},
      {"  198.51.100.7:9001  ", BridgeLine{{}, "", "198.51.100.7", 9001, ""}},
      {"obfs4 2a0c:4d80:42:702::1:443 cert=x", std::nullopt},
      {"obfs4 [not-an-address]:443", std::nullopt},
      {"obfs4 192.0.2.1 cert=x", std::nullopt},
      {"obfs4 192.0.2.1:0", std::nullopt},
      {"obfs4 192.0.2.1:65536", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<BridgeLine> read = readBridgeLine(c.line);
    // ASSERT ends the test on a mismatch, so the dereferences below never touch an empty optional.
    ASSERT_EQ(read.has_value(), c.read.has_value());
    if (!read) continue;
    EXPECT_EQ(read->text, c.line);
    EXPECT_EQ(read->transport, c.read->transport);
    EXPECT_EQ(read->host, c.read->host);
    EXPECT_EQ(read->port, c.read->port);
    EXPECT_EQ(read->fingerprint, c.read->fingerprint);
  }
}

TEST(BridgeLine, KnowsItselfByTheAddressOrIdentityTorNames) {
  const BridgeLine v4 = *readBridgeLine(std::string("obfs4 192.0.2.30:443 ") + kFingerprint + " cert=x");
  const BridgeLine v6 = *readBridgeLine("obfs4 [2001:db8:0:0:0:0:0:1]:443 cert=x");
  const BridgeLine mapped = *readBridgeLine("obfs4 [::ffff:192.0.2.9]:80 cert=x");
  struct Case {
    const BridgeLine* bridge;
    const char* peer;
    bool at;
  };
  // A peer matches only when both host and port match. An IPv6 host matches whether bracketed or
  // bare, with zeros compressed or not, and in any letter case. An IPv4-mapped bridge matches the
  // hex form of the mapped address.
  const Case cases[] = {
      {&v4, "192.0.2.30:443", true},
      {&v4, "192.0.2.30:80", false},
      {&v4, "192.0.2.3:443", false},
      {&v4, "192.0.2.30", false},
      // The log brackets an IPv6 host, a bootstrap event does not; Tor
      // writes it in its shortest form.
      {&v6, "[2001:db8::1]:443", true},
      {&v6, "2001:db8::1:443", true},
      {&v6, "[2001:DB8::0:1]:443", true},
      {&v6, "[2001:db8::2]:443", false},
      {&v6, "2001:db8::1:80", false},
      {&mapped, "[::ffff:c000:209]:80", true},
      {&v4, "[scrubbed]", false},
      {&v4, "?", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peer);
    EXPECT_EQ(c.bridge->isAt(c.peer), c.at);
  }
  // Identity matching ignores case and one leading dollar sign. A placeholder or an empty string
  // never matches.
  EXPECT_TRUE(v4.hasIdentity("$8838024498816a039fcbbab14e6f40a0843051fa"));
  EXPECT_TRUE(v4.hasIdentity(kFingerprint));
  EXPECT_FALSE(v4.hasIdentity("?"));
  EXPECT_FALSE(v6.hasIdentity(""));
}

}  // namespace
