/*
 * Checks the test-only SHA-256 and HMAC-SHA-256 in test_crypto against known digests, read as
 * upper-case hex through relay::hexOf. The other control tests compute SAFECOOKIE hashes with
 * test_crypto.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/tor_auth.h"
#include "tests/native/control/test_hmac_sha256.h"

namespace {

// Text bytes without a terminator; "" gives an empty vector.
std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> repeated(std::uint8_t b, std::size_t n) { return std::vector<std::uint8_t>(n, b); }

// Bytes first, first+1, …; the cast wraps past 0xFF. Case 4 uses 0x01 to 0x19.
std::vector<std::uint8_t> counting(std::uint8_t first, std::size_t n) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(first + i));
  return out;
}

TEST(TestSha256, KnownDigests) {
  // The empty message covers input that is only padding.
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
      {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      // Two blocks: the padding spills over.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(relay::hexOf(test_crypto::sha256(bytes(c.message))), c.digest);
  }
}

// RFC 4231's test cases with full-length output (its case 5 is truncated).
TEST(TestHmacSha256, Rfc4231Vectors) {
  // The 131-byte keys are longer than the hash's 64-byte block and are hashed first; the 20- and
  // 25-byte keys are only padded.
  const struct {
    const char* name;
    std::vector<std::uint8_t> key;
    std::vector<std::uint8_t> data;
    const char* mac;
  } cases[] = {
      {"1", repeated(0x0b, 20), bytes("Hi There"),
       "B0344C61D8DB38535CA8AFCEAF0BF12B881DC200C9833DA726E9376C2E32CFF7"},
      {"2", bytes("Jefe"), bytes("what do ya want for nothing?"),
       "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843"},
      {"3", repeated(0xaa, 20), repeated(0xdd, 50),
       "773EA91E36800E46854DB8EBD09181A72959098B3EF8C122D9635514CED565FE"},
      {"4", counting(0x01, 25), repeated(0xcd, 50),
       "82558A389A443C0EA4CC819899F2083A85F0FAA3E578F8077A2E3FF46729665B"},
      {"6 (key longer than a block)", repeated(0xaa, 131),
       bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60E431591EE0B67F0D8A26AACBF5B77F8E0BC6213728C5140546040F0EE37F54"},
      {"7 (key and data longer than a block)", repeated(0xaa, 131),
       bytes("This is a test using a larger than block-size key and a larger than block-size data. The key needs to "
             "be hashed before being used by the HMAC algorithm."),
       "9B09FFA71B942FCB27635FBCD5B0E944BFDC63644F0713938A7F51535C3A35E2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(relay::hexOf(test_crypto::hmacSha256(c.key, c.data)), c.mac);
  }
}

}  // namespace
