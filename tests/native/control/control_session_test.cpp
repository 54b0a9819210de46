/*
 * Drives ControlSession through the control dialogue with canned Tor replies. start() returns the
 * first command. Each replied() takes one parsed reply and returns the next command, or an empty
 * string when nothing is sent, and may fill a BootstrapStatus. The expected order is PROTOCOLINFO,
 * AUTHCHALLENGE SAFECOOKIE, AUTHENTICATE, GETINFO net/listeners/socks, SETEVENTS STATUS_CLIENT,
 * then GETINFO status/bootstrap-phase, ending in Stage::Following. Failures are sorted into
 * Unproven, Elsewhere or Broken. socksListenersName, which checks the listener reply against the
 * relay address, is tested apart.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "control/control_session.h"
#include "control/tor_control_reply.h"
#include "tests/native/control/safe_cookie_fixture.h"
#include "tests/native/control/test_hmac_sha256.h"

namespace {

using relay::ControlReply;
using relay::ControlSession;
using Failure = ControlSession::Failure;
using Stage = ControlSession::Stage;

// The SOCKS address the session expects Tor's listener reply to name; a reply naming port 9150
// fails with Elsewhere.
const relay::RelayAddress kRelay{L"127.0.0.1", 9050};

using safe_cookie_fixture::kChallenge;
using safe_cookie_fixture::kClientHashHex;
using safe_cookie_fixture::kClientNonce;
using safe_cookie_fixture::kCookie;
using safe_cookie_fixture::kServerNonceHex;

// A full PROTOCOLINFO reply in which only the METHODS list varies; the cookie file and version
// lines are fixed.
std::string protocolInfo(const std::string& methods) {
  return "250-PROTOCOLINFO 1\r\n250-AUTH METHODS=" + methods +
         " COOKIEFILE=\"C:\\\\Users\\\\u\\\\AppData\\\\Local\\\\Quenvar\\\\control-auth-cookie\"\r\n"
         "250-VERSION Tor=\"0.4.9.11\"\r\n250 OK\r\n";
}
const std::string kOk = "250 OK\r\n";
const std::string kPhase =
    "250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=45 TAG=requesting_descriptors SUMMARY=\"Asking for relay "
    "descriptors\"\r\n250 OK\r\n";

// Expects exactly one reply. On failure it returns an empty ControlReply, so the test reports the
// problem instead of calling front() on nothing.
ControlReply replyOf(const std::string& bytes) {
  relay::ReplyReader reader;
  EXPECT_TRUE(reader.feed(bytes));
  auto replies = reader.takeReplies();
  EXPECT_EQ(replies.size(), 1u) << bytes;
  return replies.empty() ? ControlReply{} : replies.front();
}

const std::string kListeners = "250-net/listeners/socks=\"127.0.0.1:9050\"\r\n250 OK\r\n";

TEST(ControlSession, TheTalkGoesFromProtocolInfoToTheBootstrapPhaseOrStopsWhereTheClientIsNotProven) {
  struct Case {
    const char* what;
    std::vector<std::string> replies;   // Tor's, in order
    // Always one entry longer than replies, because start() sends before any reply; "" marks a
    // reply after which nothing is sent.
    std::vector<std::string> commands;  // ours: the first, then one after each reply
    Stage stage;
    Failure failure;
  };
  const std::string safe = "AUTHCHALLENGE SAFECOOKIE 404142434445464748494A4B4C4D4E4F505152535455565758595A5B5C5D5E5F\r\n";
  const std::string answer = "AUTHENTICATE " + kClientHashHex + "\r\n";
  const std::string listeners = "GETINFO net/listeners/socks\r\n";
  const std::string events = "SETEVENTS STATUS_CLIENT\r\n";
  const std::string phase = "GETINFO status/bootstrap-phase\r\n";
  const std::string info = "PROTOCOLINFO 1\r\n";
  // The three replies that complete a SAFECOOKIE login: PROTOCOLINFO offering both cookie methods,
  // the fixture's challenge, and OK to AUTHENTICATE. after() appends the later replies to these.
  const std::string authenticated[] = {protocolInfo("COOKIE,SAFECOOKIE"), kChallenge, kOk};
  const auto after = [&](std::vector<std::string> more) {
    std::vector<std::string> all(std::begin(authenticated), std::end(authenticated));
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // A SERVERHASH of 64 zeros fails the server's proof, so AUTHENTICATE is never sent. Any refusal
  // before login ends as Unproven; a refusal or stray reply after it ends as Broken, even once the
  // session is following.
  const Case cases[] = {
      {"SAFECOOKIE offered", after({kListeners, kOk, kPhase}), {info, safe, answer, listeners, events, phase, ""},
       Stage::Following, Failure::None},
      // Never the plain cookie: it would go to whatever answers.
      {"the cookie alone", {protocolInfo("COOKIE")}, {info, ""}, Stage::Failed, Failure::Unproven},
      {"a password only", {protocolInfo("HASHEDPASSWORD")}, {info, ""}, Stage::Failed, Failure::Unproven},
      {"no authentication", {protocolInfo("NULL")}, {info, ""}, Stage::Failed, Failure::Unproven},
      {"a server that does not know our cookie",
       {protocolInfo("SAFECOOKIE"), "250 AUTHCHALLENGE SERVERHASH=" + std::string(64, '0') + " SERVERNONCE=" +
                                        kServerNonceHex + "\r\n"},
       {info, safe, ""}, Stage::Failed, Failure::Unproven},
      {"challenge refused", {protocolInfo("SAFECOOKIE"), "513 AUTHCHALLENGE only supports SAFECOOKIE\r\n"},
       {info, safe, ""}, Stage::Failed, Failure::Unproven},
      {"our proof refused",
       {protocolInfo("SAFECOOKIE"), kChallenge, "515 Authentication failed: Safe cookie response did not match\r\n"},
       {info, safe, answer, ""}, Stage::Failed, Failure::Unproven},
      {"not Tor at all", {"510 Unrecognized command \"PROTOCOLINFO\"\r\n"}, {info, ""}, Stage::Failed,
       Failure::Unproven},
      {"listening at another port",
       after({"250-net/listeners/socks=\"127.0.0.1:9150\"\r\n250 OK\r\n"}), {info, safe, answer, listeners, ""},
       Stage::Failed, Failure::Elsewhere},
      {"listeners refused", after({"552 Unrecognized key \"net/listeners/socks\"\r\n"}),
       {info, safe, answer, listeners, ""}, Stage::Failed, Failure::Broken},
      {"events refused", after({kListeners, "552 Unrecognized event \"STATUS_CLIENT\"\r\n"}),
       {info, safe, answer, listeners, events, ""}, Stage::Failed, Failure::Broken},
      {"a reply to nothing asked", after({kListeners, kOk, kPhase, kOk}), {info, safe, answer, listeners, events, phase, "", ""},
       Stage::Failed, Failure::Broken},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_crypto::TestHmac hmac;
    ControlSession session(kCookie, kClientNonce, hmac, kRelay);
    // The whole list of sent commands is compared, so an extra or missing command fails the case.
    std::vector<std::string> sent = {session.start()};
    std::optional<relay::BootstrapStatus> status;
    std::optional<relay::BootstrapStatus> phaseStatus;
    for (const std::string& reply : c.replies) {
      sent.push_back(session.replied(replyOf(reply), status));
      // Keeps any status a reply produced, so the phase reply's status is still there for the
      // checks below whatever later calls leave in `status`.
      if (status) phaseStatus = status;
    }
    EXPECT_EQ(sent, c.commands);
    EXPECT_EQ(session.stage(), c.stage);
    EXPECT_EQ(session.failure(), c.failure);
    // Only the full path reaches Following; the values checked come from kPhase.
    if (c.stage == Stage::Following) {
      EXPECT_TRUE(session.ready());
      ASSERT_TRUE(phaseStatus);
      EXPECT_EQ(phaseStatus->progress, 45);
      EXPECT_EQ(phaseStatus->tag, "requesting_descriptors");
    }
  }
}

TEST(ControlSession, ReadyOnceTheEventsAreAskedForSoThatNoEventIsMissed) {
  test_crypto::TestHmac hmac;
  ControlSession session(kCookie, kClientNonce, hmac, kRelay);
  std::optional<relay::BootstrapStatus> status;
  session.start();
  for (const std::string& reply : {protocolInfo("SAFECOOKIE"), kChallenge, kOk, kListeners}) {
    session.replied(replyOf(reply), status);
    // Still not ready after the listener reply.
    EXPECT_FALSE(session.ready());
  }
  session.replied(replyOf(kOk), status);
  // Ready comes with the OK to SETEVENTS, before any phase answer, so events Tor sends from then
  // on are already being followed.
  EXPECT_TRUE(session.ready()) << "events asked for: the progress wait begins";
  // No phase has been asked for yet, so no status is produced.
  EXPECT_FALSE(status);
}

TEST(ControlSession, TorsOwnWordOnWhereItListensNamesTheRelayOrNot) {
  const relay::RelayAddress relay{L"127.0.0.1", 9050};
  const struct {
    const char* what;
    std::string reply;
    bool names;
  } cases[] = {
      {"the relay's address", "250-net/listeners/socks=\"127.0.0.1:9050\"\r\n250 OK\r\n", true},
      {"among others", "250-net/listeners/socks=\"[::1]:9150\" \"127.0.0.1:9050\"\r\n250 OK\r\n", true},
      {"another port", "250-net/listeners/socks=\"127.0.0.1:9150\"\r\n250 OK\r\n", false},
      {"another address", "250-net/listeners/socks=\"127.0.0.2:9050\"\r\n250 OK\r\n", false},
      {"no SOCKS listener", "250-net/listeners/socks=\r\n250 OK\r\n", false},
      {"refused", "552 Unrecognized key \"net/listeners/socks\"\r\n", false},
      {"unterminated", "250-net/listeners/socks=\"127.0.0.1:9050\r\n250 OK\r\n", false},
  };
  // True only when one quoted entry matches the relay's address and port. Entries are separated by
  // spaces; an empty list, a refusal or an unended quote give false.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(relay::socksListenersName(replyOf(c.reply), relay), c.names);
  }
  // A bracketed IPv6 entry matches a RelayAddress written as "::1" without brackets.
  EXPECT_TRUE(relay::socksListenersName(replyOf("250-net/listeners/socks=\"[::1]:9150\"\r\n250 OK\r\n"),
                                        relay::RelayAddress{L"::1", 9150}));
  // Tor names the address it resolved a name in its SocksPort to.
  EXPECT_TRUE(relay::socksListenersName(replyOf("250-net/listeners/socks=\"127.0.0.1:9050\"\r\n250 OK\r\n"),
                                        relay::RelayAddress{L"localhost", 9050}));
}


}  // namespace
