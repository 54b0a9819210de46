/*
 * Tests the authentication helpers. readProtocolInfo parses PROTOCOLINFO, and chooseAuthMethod
 * picks a method from it. cookieFromFile and the hex conversions are checked next.
 * SafeCookieExchange builds AUTHCHALLENGE from a cookie and client nonce, then checks the server's
 * hash through an HMAC object and returns a verdict with an AUTHENTICATE command. Replies pass
 * through ReplyReader as in real use. TestHmac counts calls and can be made to fail.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "control/tor_auth.h"
#include "control/tor_control_reply.h"
#include "tests/native/control/test_hmac_sha256.h"

namespace {

using relay::AuthMethod;
using relay::ControlReply;
using relay::SafeCookieExchange;
using Verdict = SafeCookieExchange::Verdict;

// One complete reply, as the reader makes it of Tor's bytes.
ControlReply replyOf(const std::string& bytes) {
  relay::ReplyReader reader;
  EXPECT_TRUE(reader.feed(bytes));
  auto replies = reader.takeReplies();
  EXPECT_EQ(replies.size(), 1u);
  return replies.empty() ? ControlReply{} : replies.front();
}

// Wraps one AUTH line between a fixed first line and a fixed version line.
ControlReply protocolInfo(const std::string& authLine) {
  return replyOf("250-PROTOCOLINFO 1\r\n250-" + authLine + "\r\n250-VERSION Tor=\"0.4.9.11\"\r\n250 OK\r\n");
}

relay::AuthCookie counting(std::uint8_t first) {
  relay::AuthCookie bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

TEST(ProtocolInfo, MethodsCookieFileAndVersionAreRead) {
  const auto info = relay::readProtocolInfo(
      protocolInfo("AUTH METHODS=COOKIE,SAFECOOKIE COOKIEFILE=\"C:\\\\Program Files\\\\Q \\\"x\\\"\\\\cookie\""));
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->cookie);
  EXPECT_TRUE(info->safeCookie);
  EXPECT_FALSE(info->hashedPassword);
  EXPECT_FALSE(info->null);
  EXPECT_EQ(info->cookieFile, "C:\\Program Files\\Q \"x\"\\cookie");
  EXPECT_EQ(info->torVersion, "0.4.9.11");
}

// SafeCookie is chosen whenever offered. Otherwise HASHEDPASSWORD gives PasswordOnly. COOKIE
// alone, NULL or unknown names are Unusable.
TEST(ProtocolInfo, TheBestMethodWeCanUseIsChosen) {
  const struct {
    const char* authLine;
    AuthMethod method;
  } cases[] = {
      {"AUTH METHODS=COOKIE,SAFECOOKIE COOKIEFILE=\"/c\"", AuthMethod::SafeCookie},
      {"AUTH METHODS=SAFECOOKIE,HASHEDPASSWORD COOKIEFILE=\"/c\"", AuthMethod::SafeCookie},
      // The plain cookie would go to whatever answers: our client offers SAFECOOKIE.
      {"AUTH METHODS=HASHEDPASSWORD,COOKIE COOKIEFILE=\"/c\"", AuthMethod::PasswordOnly},
      {"AUTH METHODS=COOKIE COOKIEFILE=\"/c\"", AuthMethod::Unusable},
      {"AUTH METHODS=HASHEDPASSWORD", AuthMethod::PasswordOnly},
      // An open port is not the client we started with a cookie.
      {"AUTH METHODS=NULL", AuthMethod::Unusable},
      {"AUTH METHODS=FUTURE,OTHER", AuthMethod::Unusable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.authLine);
    const auto info = relay::readProtocolInfo(protocolInfo(c.authLine));
    ASSERT_TRUE(info);
    EXPECT_EQ(relay::chooseAuthMethod(*info), c.method);
  }
}

TEST(ProtocolInfo, RepliesThatAreNoProtocolInfoAreRefused) {
  // The rows are an error status, version 2, no AUTH line, no METHODS and an unended quote; each
  // gives nullopt.
  const char* cases[] = {
      "515 Authentication required.\r\n",
      "250-PROTOCOLINFO 2\r\n250-AUTH METHODS=COOKIE\r\n250 OK\r\n",
      "250-PROTOCOLINFO 1\r\n250-VERSION Tor=\"0.4.9.11\"\r\n250 OK\r\n",                    // no AUTH line
      "250-PROTOCOLINFO 1\r\n250-AUTH COOKIEFILE=\"/c\"\r\n250 OK\r\n",                       // no METHODS
      "250-PROTOCOLINFO 1\r\n250-AUTH METHODS=COOKIE COOKIEFILE=\"/c\r\n250 OK\r\n",         // unended quote
  };
  for (const char* bytes : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_FALSE(relay::readProtocolInfo(replyOf(bytes)));
  }
}

// Exactly 32 bytes are taken as they are; any other size, including empty, is refused.
TEST(CookieAuthentication, OnlyAThirtyTwoByteFileIsACookie) {
  const std::vector<std::uint8_t> file(32, 0xAB);
  const auto cookie = relay::cookieFromFile(file);
  ASSERT_TRUE(cookie);
  EXPECT_TRUE(std::equal(cookie->begin(), cookie->end(), file.begin(), file.end()));
  for (std::size_t size : {0u, 31u, 33u, 64u}) {
    EXPECT_FALSE(relay::cookieFromFile(std::vector<std::uint8_t>(size, 1))) << size;
  }
}

TEST(Hex, BytesRoundTripInEitherCase) {
  std::array<std::uint8_t, 3> out{};
  // Each output byte takes two digits, in either case, so 3 bytes need exactly 6. hexOf writes
  // upper case. Odd, longer or non-hex input is refused.
  ASSERT_TRUE(relay::bytesOfHex("0aFf10", out));
  EXPECT_EQ(relay::hexOf(out), "0AFF10");
  EXPECT_FALSE(relay::bytesOfHex("0aFf1", out));
  EXPECT_FALSE(relay::bytesOfHex("0aFf10aa", out));
  EXPECT_FALSE(relay::bytesOfHex("0aFg10", out));
}

// Worked out apart from the program (Python's hmac module) for this cookie and these nonces.
const relay::AuthCookie kCookie = counting(0x00);
const relay::Nonce kClientNonce = counting(0x40);
// The same values appear in safe_cookie_fixture.h, which the session tests use; a change here must
// be made there too.
const std::string kServerNonceHex = "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF";
const std::string kServerHashHex = "3A47A0AF0F1300AED04EA3BF016765BACBB425C4A33E1BEA5483F5E130EF34E6";
const std::string kClientHashHex = "A92EA96C55FE3FE1A2ABA93FDC6365E8FCFFC7B581869117D344B8B049146E89";

// One 250 line with SERVERHASH before SERVERNONCE.
ControlReply challengeReply(const std::string& serverHash, const std::string& serverNonce) {
  return replyOf("250 AUTHCHALLENGE SERVERHASH=" + serverHash + " SERVERNONCE=" + serverNonce + "\r\n");
}

TEST(SafeCookie, TheWholeExchangeMatchesOneWorkedOutByHand) {
  const SafeCookieExchange exchange(kCookie, kClientNonce);
  // The client nonce bytes 0x40 to 0x5F in upper-case hex follow the method name.
  EXPECT_EQ(exchange.challengeCommand(),
            "AUTHCHALLENGE SAFECOOKIE 404142434445464748494A4B4C4D4E4F505152535455565758595A5B5C5D5E5F\r\n");
  test_crypto::TestHmac hmac;
  const auto answer = exchange.answer(challengeReply(kServerHashHex, kServerNonceHex), hmac);
  EXPECT_EQ(answer.verdict, Verdict::Answered);
  EXPECT_EQ(answer.command, "AUTHENTICATE " + kClientHashHex + "\r\n");

  // Tor may write its hexadecimal in lower case.
  std::string lowerHash = kServerHashHex;
  // A lower-case hash must give the same command, so the hash is compared as bytes, not as text.
  for (char& c : lowerHash) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(exchange.answer(challengeReply(lowerHash, kServerNonceHex), hmac).command, answer.command);
}

TEST(SafeCookie, APortThatDoesNotKnowTheCookieGetsNoAnswer) {
  const SafeCookieExchange exchange(kCookie, kClientNonce);
  test_crypto::TestHmac hmac;
  for (std::size_t at : {0u, 31u, 63u}) {
    std::string wrong = kServerHashHex;
    // Swaps 0 and 1 so the digit always changes; the positions cover the first, a middle and the
    // last digit.
    wrong[at] = wrong[at] == '0' ? '1' : '0';
    const auto answer = exchange.answer(challengeReply(wrong, kServerNonceHex), hmac);
    EXPECT_EQ(answer.verdict, Verdict::ServerUnproven) << at;
    EXPECT_TRUE(answer.command.empty());
  }
  // The right hash for another cookie proves nothing either.
  const SafeCookieExchange otherCookie(counting(0x01), kClientNonce);
  EXPECT_EQ(otherCookie.answer(challengeReply(kServerHashHex, kServerNonceHex), hmac).verdict, Verdict::ServerUnproven);
}

TEST(SafeCookie, RefusedMalformedAndFailedChallengesAreTold) {
  const SafeCookieExchange exchange(kCookie, kClientNonce);
  test_crypto::TestHmac hmac;
  // A non-250 status is Refused. Below, a missing field, a 62-digit hash, a 66-digit nonce or a
  // bare OK are Malformed.
  EXPECT_EQ(exchange.answer(replyOf("513 Invalid base16 client nonce\r\n"), hmac).verdict, Verdict::Refused);
  const std::string malformed[] = {
      "250 AUTHCHALLENGE SERVERHASH=" + kServerHashHex + "\r\n",
      "250 AUTHCHALLENGE SERVERNONCE=" + kServerNonceHex + "\r\n",
      "250 AUTHCHALLENGE SERVERHASH=" + kServerHashHex.substr(2) + " SERVERNONCE=" + kServerNonceHex + "\r\n",
      "250 AUTHCHALLENGE SERVERHASH=" + kServerHashHex + " SERVERNONCE=" + kServerNonceHex + "00\r\n",
      "250 OK\r\n",
  };
  for (const std::string& bytes : malformed) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(exchange.answer(replyOf(bytes), hmac).verdict, Verdict::Malformed);
  }
  // No HMAC call is made until the challenge has been read in full.
  EXPECT_EQ(hmac.calls, 0) << "nothing is computed for a challenge that does not read";
  // A failing HMAC yields HashFailed and no command.
  hmac.fail = true;
  const auto failed = exchange.answer(challengeReply(kServerHashHex, kServerNonceHex), hmac);
  EXPECT_EQ(failed.verdict, Verdict::HashFailed);
  EXPECT_TRUE(failed.command.empty());
}

}  // namespace
