#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ways/bootstrap_pump.h"
#include "tests/native/control/safe_cookie_fixture.h"
#include "tests/native/control/test_hmac_sha256.h"

namespace {

using relay::BootstrapPump;
using Outcome = BootstrapPump::Outcome;

using safe_cookie_fixture::kChallenge;
using safe_cookie_fixture::kClientNonce;
using safe_cookie_fixture::kCookie;
using safe_cookie_fixture::kInfo;
using safe_cookie_fixture::kListeners;
using safe_cookie_fixture::kOk;

const std::string kTalk = kInfo + kChallenge + kOk + kListeners + kOk;
const std::string kPhase45 =
    "250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=45 TAG=requesting_descriptors SUMMARY=\"x\"\r\n250 OK\r\n";
const std::string kPhaseDone = "250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=100 TAG=done SUMMARY=\"Done\"\r\n250 OK\r\n";
const std::string kEarly = "650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=50 TAG=loading_descriptors SUMMARY=\"x\"\r\n";
const std::string kDone = "650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=100 TAG=done SUMMARY=\"Done\"\r\n";
const std::string kOther = "650 STATUS_CLIENT NOTICE CIRCUIT_ESTABLISHED\r\n";
// As long as Tor's whole log buffer (10240 bytes, src/lib/log/log.c).
const std::string kLongWarning = "650 WARN Proxy Client: " + std::string(10240 - 14, 'x') + "\r\n";

const std::string kCommands =
    "PROTOCOLINFO 1\r\nAUTHCHALLENGE SAFECOOKIE 404142434445464748494A4B4C4D4E4F505152535455565758595A5B5C5D5E5F\r\n"
    "AUTHENTICATE A92EA96C55FE3FE1A2ABA93FDC6365E8FCFFC7B581869117D344B8B049146E89\r\n"
    "GETINFO net/listeners/socks\r\nSETEVENTS STATUS_CLIENT\r\nGETINFO status/bootstrap-phase\r\n";

struct Pumped {
  std::vector<std::string> sent;
  Outcome outcome;
  int latest;
};

// Tor's side as one byte stream, fed in chunks of `chunk` bytes.
Pumped pump(const std::string& stream, std::size_t chunk) {
  test_crypto::TestHmac hmac;
  BootstrapPump pump(0, relay::RelayAddress{L"127.0.0.1", 9050});
  pump.channelFound(kCookie, kClientNonce, hmac);
  Pumped out{{pump.connected()}, Outcome::Waiting, -1};
  for (std::size_t at = 0; at < stream.size(); at += chunk) {
    const std::string next = pump.received(stream.substr(at, chunk), 100);
    if (!next.empty()) out.sent.push_back(next);
  }
  out.outcome = pump.outcome();
  out.latest = pump.watch().latest().progress;
  return out;
}

TEST(BootstrapPump, EachAnswerGoesToItsQuestionWhateverEventsComeBetweenAndWhereverTheBytesSplit) {
  const struct {
    const char* what;
    std::string stream;
    Outcome outcome;
    int latest;
  } cases[] = {
      // A warm restart: Tor is done before it answers where it stands.
      {"100 % before the phase answer", kTalk + kDone + kPhaseDone, Outcome::Done, 100},
      {"100 % before the phase answer, events between", kTalk + kEarly + kDone + kOther + kPhaseDone + kOther,
       Outcome::Done, 100},
      {"the phase answer first, then 100 %", kTalk + kPhase45 + kEarly + kDone, Outcome::Done, 100},
      {"on its way", kTalk + kPhase45 + kEarly, Outcome::Waiting, 50},
      {"Tor's longest log line on the way", kTalk + kPhase45 + kLongWarning + kEarly, Outcome::Waiting, 50},
      // Events before the talk is ready are nobody's answer and no progress.
      {"events between every answer", kOther + kInfo + kOther + kChallenge + kOther + kOk + kOther + kListeners + kOk +
                                           kPhase45,
       Outcome::Waiting, 45},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : {std::size_t{4096}, std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64}}) {
      SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
      const Pumped out = pump(c.stream, chunk);
      std::string all;
      for (const std::string& sent : out.sent) all += sent;
      // Nothing more is sent once decided; fed a few bytes at a time, as Tor
      // answers, every question goes out.
      EXPECT_TRUE(kCommands.starts_with(all)) << all;
      if (chunk <= 7) {
        EXPECT_EQ(all, kCommands);
      }
      EXPECT_EQ(out.outcome, c.outcome);
      EXPECT_EQ(out.latest, c.latest);
    }
  }
}

TEST(BootstrapPump, AChannelThatIsNotOurClientOrStopsTalkingIsSaidAsWhatItIs) {
  const std::string wrongHash =
      "250 AUTHCHALLENGE SERVERHASH=" + std::string(64, '0') +
      " SERVERNONCE=A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF\r\n";
  const struct {
    const char* what;
    std::string stream;
    bool closes;
    Outcome outcome;
  } cases[] = {
      {"a wrong server hash", kInfo + wrongHash, false, Outcome::Unproven},
      {"authentication refused", kInfo + kChallenge + "515 Authentication failed\r\n", false, Outcome::Unproven},
      {"a password only", "250-PROTOCOLINFO 1\r\n250-AUTH METHODS=HASHEDPASSWORD\r\n250 OK\r\n", false,
       Outcome::Unproven},
      {"our client at another port", kInfo + kChallenge + kOk + "250-net/listeners/socks=\"127.0.0.1:9150\"\r\n250 OK\r\n",
       false, Outcome::ListensElsewhere},
      {"closed before authenticating", kInfo, true, Outcome::ControlLost},
      {"closed at the listener question", kInfo + kChallenge + kOk, true, Outcome::ControlLost},
      {"closed on the way", kTalk + kPhase45, true, Outcome::ControlLost},
      {"a line longer than any Tor sends", kInfo + "250 " + std::string(40000, 'x') + "\r\n", false, Outcome::ControlLost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_crypto::TestHmac hmac;
    BootstrapPump pump(0, relay::RelayAddress{L"127.0.0.1", 9050});
    pump.channelFound(kCookie, kClientNonce, hmac);
    pump.connected();
    pump.received(c.stream, 10);
    if (c.closes) pump.closed();
    EXPECT_EQ(pump.outcome(), c.outcome);
    EXPECT_EQ(pump.received(kPhaseDone, 20), "") << "nothing more is said to it";
    EXPECT_EQ(pump.outcome(), c.outcome);
  }
}

TEST(BootstrapPump, NoControlOnlyWithoutAPortFileAndSilenceIsSilence) {
  test_crypto::TestHmac hmac;
  {
    BootstrapPump pump(0, relay::RelayAddress{L"127.0.0.1", 9050});
    pump.noControlPort();
    EXPECT_EQ(pump.outcome(), Outcome::NoControl);
  }
  {
    BootstrapPump pump(0, relay::RelayAddress{L"127.0.0.1", 9050});
    pump.channelFound(kCookie, kClientNonce, hmac);
    pump.connected();
    pump.received(kInfo, 10);
    pump.tick(relay::kControlWaitMs - 1);
    EXPECT_EQ(pump.outcome(), Outcome::Waiting);
    pump.tick(relay::kControlWaitMs);
    EXPECT_EQ(pump.outcome(), Outcome::ControlSilent);
  }
}

}  // namespace
