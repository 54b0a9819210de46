#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "control/control_session.h"
#include "control/tor_control_reply.h"
#include "tests/native/control/test_hmac_sha256.h"

namespace {

using relay::ControlReply;
using relay::ControlSession;
using Stage = ControlSession::Stage;

template <std::size_t N>
std::array<std::uint8_t, N> counting(std::uint8_t first) {
  std::array<std::uint8_t, N> bytes{};
  for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

// The same cookie, nonces and hashes as the SAFECOOKIE exchange worked out
// by hand (tor_auth_test.cpp).
const relay::AuthCookie kCookie = counting<32>(0x00);
const relay::Nonce kClientNonce = counting<32>(0x40);
const std::string kServerNonceHex = "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF";
const std::string kServerHashHex = "3A47A0AF0F1300AED04EA3BF016765BACBB425C4A33E1BEA5483F5E130EF34E6";
const std::string kClientHashHex = "A92EA96C55FE3FE1A2ABA93FDC6365E8FCFFC7B581869117D344B8B049146E89";

std::string protocolInfo(const std::string& methods) {
  return "250-PROTOCOLINFO 1\r\n250-AUTH METHODS=" + methods +
         " COOKIEFILE=\"C:\\\\Users\\\\u\\\\AppData\\\\Local\\\\Quenvar\\\\control-auth-cookie\"\r\n"
         "250-VERSION Tor=\"0.4.9.11\"\r\n250 OK\r\n";
}
const std::string kChallenge = "250 AUTHCHALLENGE SERVERHASH=" + kServerHashHex + " SERVERNONCE=" + kServerNonceHex + "\r\n";
const std::string kOk = "250 OK\r\n";
const std::string kPhase =
    "250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=45 TAG=requesting_descriptors SUMMARY=\"Asking for relay "
    "descriptors\"\r\n250 OK\r\n";

ControlReply replyOf(const std::string& bytes) {
  relay::ReplyReader reader;
  EXPECT_TRUE(reader.feed(bytes));
  auto replies = reader.takeReplies();
  EXPECT_EQ(replies.size(), 1u) << bytes;
  return replies.empty() ? ControlReply{} : replies.front();
}

TEST(ControlSession, TheTalkGoesFromProtocolInfoToTheBootstrapPhaseOrStopsWhereTorSaysNo) {
  struct Case {
    const char* what;
    std::vector<std::string> replies;   // Tor's, in order
    std::vector<std::string> commands;  // ours: the first, then one after each reply
    Stage stage;
  };
  const std::string safe = "AUTHCHALLENGE SAFECOOKIE 404142434445464748494A4B4C4D4E4F505152535455565758595A5B5C5D5E5F\r\n";
  const std::string answer = "AUTHENTICATE " + kClientHashHex + "\r\n";
  const std::string plain = "AUTHENTICATE 000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\r\n";
  const std::string events = "SETEVENTS STATUS_CLIENT\r\n";
  const std::string phase = "GETINFO status/bootstrap-phase\r\n";
  const std::string info = "PROTOCOLINFO 1\r\n";
  const Case cases[] = {
      {"SAFECOOKIE offered", {protocolInfo("COOKIE,SAFECOOKIE"), kChallenge, kOk, kOk, kPhase},
       {info, safe, answer, events, phase, ""}, Stage::Following},
      {"the cookie alone", {protocolInfo("COOKIE"), kOk, kOk, kPhase}, {info, plain, events, phase, ""}, Stage::Following},
      {"a password only", {protocolInfo("HASHEDPASSWORD")}, {info, ""}, Stage::Failed},
      {"no authentication: not a port we started", {protocolInfo("NULL")}, {info, ""}, Stage::Failed},
      {"a server that does not know our cookie",
       {protocolInfo("SAFECOOKIE"), "250 AUTHCHALLENGE SERVERHASH=" + std::string(64, '0') + " SERVERNONCE=" +
                                        kServerNonceHex + "\r\n"},
       {info, safe, ""}, Stage::Failed},
      {"authentication refused", {protocolInfo("COOKIE"), "515 Authentication failed: Wrong length on authentication cookie.\r\n"},
       {info, plain, ""}, Stage::Failed},
      {"events refused", {protocolInfo("COOKIE"), kOk, "552 Unrecognized event \"STATUS_CLIENT\"\r\n"},
       {info, plain, events, ""}, Stage::Failed},
      {"not Tor at all", {"510 Unrecognized command \"PROTOCOLINFO\"\r\n"}, {info, ""}, Stage::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_crypto::TestHmac hmac;
    ControlSession session(kCookie, kClientNonce, hmac);
    std::vector<std::string> sent = {session.start()};
    std::optional<relay::BootstrapStatus> status;
    for (const std::string& reply : c.replies) sent.push_back(session.replied(replyOf(reply), status));
    EXPECT_EQ(sent, c.commands);
    EXPECT_EQ(session.stage(), c.stage);
    EXPECT_EQ(session.ready(), c.stage == Stage::Following);
    if (c.stage == Stage::Following) {
      ASSERT_TRUE(status);
      EXPECT_EQ(status->progress, 45);
      EXPECT_EQ(status->tag, "requesting_descriptors");
    }
  }
}

TEST(ControlSession, ReadyOnceTheEventsAreAskedForSoThatNoEventIsMissed) {
  test_crypto::TestHmac hmac;
  ControlSession session(kCookie, kClientNonce, hmac);
  std::optional<relay::BootstrapStatus> status;
  session.start();
  session.replied(replyOf(protocolInfo("COOKIE")), status);
  EXPECT_FALSE(session.ready());
  session.replied(replyOf(kOk), status);
  EXPECT_FALSE(session.ready());
  session.replied(replyOf(kOk), status);
  EXPECT_TRUE(session.ready()) << "events asked for: the progress wait begins";
  EXPECT_FALSE(status);
}

}  // namespace

namespace {

TEST(ControlSession, OnceDoneTorsOwnWordOnWhereItListensMustNameTheRelay) {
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(relay::socksListenersName(replyOf(c.reply), relay), c.names);
    test_crypto::TestHmac hmac;
    ControlSession session(kCookie, kClientNonce, hmac);
    EXPECT_EQ(session.askListeners(relay), "GETINFO net/listeners/socks\r\n");
    EXPECT_TRUE(session.listenersOwed());
    std::optional<relay::BootstrapStatus> status;
    EXPECT_EQ(session.replied(replyOf(c.reply), status), "");
    EXPECT_FALSE(session.listenersOwed());
    EXPECT_EQ(session.listensAtRelay(), c.names);
  }
  EXPECT_TRUE(relay::socksListenersName(replyOf("250-net/listeners/socks=\"[::1]:9150\"\r\n250 OK\r\n"),
                                        relay::RelayAddress{L"::1", 9150}));
  // Tor names the address it resolved a name in its SocksPort to.
  EXPECT_TRUE(relay::socksListenersName(replyOf("250-net/listeners/socks=\"127.0.0.1:9050\"\r\n250 OK\r\n"),
                                        relay::RelayAddress{L"localhost", 9050}));
}

}  // namespace

namespace {

// Tor's side of a whole talk as one byte stream, fed in chunks of every size
// and driven as the start's wait drives the session: replies to the session,
// and once an event says 100 %, the listeners asked at once; Tor's answer to
// that (`answer`) follows in the stream from then on.
struct Pumped {
  std::vector<std::string> sent;
  std::vector<int> phases;  // progress the phase answer carried
  bool listenersOwed = true;
  bool listensAtRelay = false;
  Stage stage = Stage::AskingInfo;
};

Pumped pump(const std::string& stream, const std::string& answer, std::size_t chunk) {
  const relay::RelayAddress relay{L"127.0.0.1", 9050};
  test_crypto::TestHmac hmac;
  ControlSession session(kCookie, kClientNonce, hmac);
  relay::ReplyReader reader;
  Pumped out;
  out.sent.push_back(session.start());
  bool asked = false;
  std::string pending = stream;
  for (std::size_t at = 0; at < pending.size();) {
    const std::string piece = pending.substr(at, chunk);
    at += piece.size();
    EXPECT_TRUE(reader.feed(piece));
    for (const ControlReply& reply : reader.takeReplies()) {
      std::optional<relay::BootstrapStatus> status;
      const std::string next = session.replied(reply, status);
      if (!next.empty()) out.sent.push_back(next);
      if (status) out.phases.push_back(status->progress);
    }
    for (const ControlReply& event : reader.takeEvents()) {
      const std::optional<relay::BootstrapStatus> status = relay::bootstrapOfEvent(event);
      if (status && status->progress == 100 && !asked) {
        asked = true;
        out.sent.push_back(session.askListeners(relay));
        pending += answer;
      }
    }
  }
  out.listenersOwed = session.listenersOwed();
  out.listensAtRelay = session.listensAtRelay();
  out.stage = session.stage();
  return out;
}

TEST(ControlSession, EachAnswerGoesToItsOwnQuestionWhateverEventsComeBetweenAndWhereverTheBytesSplit) {
  const std::string done =
      "650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=100 TAG=done SUMMARY=\"Done\"\r\n";
  const std::string early = "650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=50 TAG=loading_descriptors "
                            "SUMMARY=\"Loading relay descriptors\"\r\n";
  const std::string other = "650 STATUS_CLIENT NOTICE CIRCUIT_ESTABLISHED\r\n";
  const std::string phaseDone =
      "250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=100 TAG=done SUMMARY=\"Done\"\r\n250 OK\r\n";
  const std::string listeners = "250-net/listeners/socks=\"127.0.0.1:9050\"\r\n250 OK\r\n";
  const std::string talk = protocolInfo("COOKIE,SAFECOOKIE") + kChallenge + kOk + kOk;
  const struct {
    const char* what;
    std::string stream;  // up to the listeners' answer, which follows once asked
    std::string answer;
    std::vector<int> phases;
  } cases[] = {
      // A warm restart: Tor is done before it answers where it stands.
      {"100 % before the phase answer", talk + done + phaseDone, listeners, {100}},
      {"100 % before the phase answer, events between", talk + early + done + other + phaseDone + other,
       listeners + other, {100}},
      {"the phase answer first, then 100 %", talk + kPhase + early + done, listeners, {45}},
      {"events before every answer", early + protocolInfo("COOKIE,SAFECOOKIE") + early + kChallenge + early + kOk + early +
                                         kOk + done + kPhase,
       other + listeners, {45}},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : {std::size_t{4096}, std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64}}) {
      SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
      const Pumped out = pump(c.stream, c.answer, chunk);
      EXPECT_EQ(out.sent.size(), 6u) << "PROTOCOLINFO, AUTHCHALLENGE, AUTHENTICATE, SETEVENTS, GETINFO phase, listeners";
      EXPECT_EQ(out.phases, c.phases);
      EXPECT_EQ(out.stage, Stage::Following);
      EXPECT_FALSE(out.listenersOwed);
      EXPECT_TRUE(out.listensAtRelay);
    }
  }
}

TEST(ControlSession, AReplyToNothingAskedEndsTheTalk) {
  test_crypto::TestHmac hmac;
  ControlSession session(kCookie, kClientNonce, hmac);
  std::optional<relay::BootstrapStatus> status;
  session.start();
  EXPECT_EQ(session.replied(replyOf(protocolInfo("COOKIE")), status), std::string(
      "AUTHENTICATE 000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\r\n"));
  session.replied(replyOf(kOk), status);
  session.replied(replyOf(kOk), status);
  session.replied(replyOf(kPhase), status);
  ASSERT_EQ(session.stage(), Stage::Following);
  EXPECT_EQ(session.replied(replyOf(kOk), status), "");
  EXPECT_EQ(session.stage(), Stage::Failed);
}

}  // namespace
