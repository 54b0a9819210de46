/*
 * Drives a BootstrapPump, whose WayPlan comes from a fixed bundle offer, through scripted Tor
 * control-port traffic and clock ticks. It checks which ways the pump switches to, why each way
 * was left, the final outcome and the way Tor got through on. The travel helper authenticates with
 * the safe-cookie fixture, then feeds each Moment and answers every SETCONF the pump sends before
 * time moves on: with OK, OK plus a transport launch, or a refusal. Journey holds one script with
 * its expected result, and Travelled records what happened, including the tips shown and whether
 * each switch carried plugin lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ways/bridge_line.h"
#include "ways/way_tips.h"
#include "ways/bootstrap_pump.h"
#include "tests/native/control/safe_cookie_fixture.h"
#include "tests/native/control/test_hmac_sha256.h"

namespace {

using relay::BootstrapPump;
using relay::Way;
using relay::WayEnd;
using Outcome = BootstrapPump::Outcome;

using safe_cookie_fixture::kChallenge;
using safe_cookie_fixture::kClientNonce;
using safe_cookie_fixture::kCookie;
using safe_cookie_fixture::kInfo;
using safe_cookie_fixture::kListeners;
using safe_cookie_fixture::kOk;

// Answer to GETCONF UseBridges saying Tor has no bridges of its own, so the plan is free to switch
// ways. kOwnBridges instead makes the pump leave Tor's way alone and send no switches.
const std::string kNoBridges = "250 UseBridges=0\r\n";
const std::string kOwnBridges = "250 UseBridges=1\r\n";
// Answer to GETINFO status/bootstrap-phase at 0 percent, so every journey starts from a cold Tor.
const std::string kPhase0 = "250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=0 TAG=starting SUMMARY=\"x\"\r\n250 OK\r\n";

// Builds an asynchronous bootstrap status event at the given percent and tag. A tag of conn means
// no relay has answered yet, while conn_done and later mean one has.
std::string progress(int percent, const char* tag) {
  return "650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=" + std::to_string(percent) + " TAG=" + tag +
         " SUMMARY=\"x\"\r\n";
}
// What Tor and its transports said, measured on loopback (tor-notes).
const std::string kRefusedWarn =
    "650 STATUS_CLIENT WARN BOOTSTRAP PROGRESS=5 TAG=conn SUMMARY=\"Connecting to a relay\" WARNING=\"Connection "
    "refused\" REASON=CONNECTREFUSED COUNT=59 RECOMMENDATION=warn HOSTADDR=\"127.0.0.1:5001\"\r\n";
// A TLS warning naming meek's bridge by its identity DD and its address, as in the offer's meek
// line. The meek journey shows it ends the meek way as Warned.
const std::string kMeekWarn =
    "650 STATUS_CLIENT WARN BOOTSTRAP PROGRESS=10 TAG=conn_done SUMMARY=\"Connected to a relay\" "
    "WARNING=\"unexpected eof while reading\" REASON=TLS_ERROR COUNT=1 RECOMMENDATION=warn HOSTID=\"DD\" "
    "HOSTADDR=\"192.0.2.20:80\"\r\n";
// One broker failure from snowflake's transport. Alone it is a passing fault, and two in a row end
// the snowflake way as BrokerUnreachable.
const std::string kBrokerFailure =
    "650 NOTICE Managed proxy \"pluggable_transports\\lyrebird.exe\": broker failure dial tcp [scrubbed]: connect: "
    "connection refused\r\n";

// Each of these three lines counts toward ending a way as TransportEnds. The journey that uses
// them shows that three in a row leave snowflake.
const std::string kTransportEnded =
    "650 WARN Managed proxy \"pluggable_transports\\lyrebird.exe\" process terminated with status code 2\r\n";
// The transport's program failing to launch, which leaves the way as TransportMissing.
const std::string kNotStarted = "650 WARN Managed proxy at 'pluggable_transports\\lyrebird.exe' failed at launch.\r\n";
// A log line unrelated to any way, which must change nothing.
const std::string kOtherLog = "650 NOTICE Switching to guard context \"bridges\" (was using \"default\")\r\n";

// Identities as the bundle's lines give them.
const std::string kSnowflakeId = "2B280B23E1107BB62ABFC40DDCC8824814F80A72";
// The identities used in the offer's three obfs4 lines, in the same order.
const std::string kObfs4Ids[] = {"0000000000000000000000000000000000000001", "0000000000000000000000000000000000000002",
                                 "0000000000000000000000000000000000000003"};

// Dereferences each read, so every text passed must be a bridge line readBridgeLine accepts.
std::vector<relay::BridgeLine> bridgeLines(std::initializer_list<std::string> texts) {
  std::vector<relay::BridgeLine> lines;
  for (const std::string& text : texts) lines.push_back(*relay::readBridgeLine(text));
  return lines;
}

// Builds an offer with three bridge ways in the order snowflake, obfs4, meek, each with its
// bridges and program. found tells, way by way in that order, whether the program exists, so
// {false, true, true} makes snowflake ProgramMissing. The plugin lines use a relative folder, so a
// switch doubles their backslashes when it quotes them.
relay::BundleOffer offer(std::vector<bool> found) {
  relay::BundleOffer offer;
  offer.folder = L"C:\\q\\tor\\pluggable_transports\\";
  offer.bundle.plugins = {"snowflake exec pluggable_transports\\lyrebird.exe",
                          "meek_lite,obfs4 exec pluggable_transports\\lyrebird.exe"};
  offer.bundle.ways = {
      {Way::Snowflake,
       bridgeLines({"snowflake 192.0.2.3:80 " + kSnowflakeId + " url=https://broker.example/",
                    "snowflake 192.0.2.4:80 8838024498816A039FCBBAB14E6F40A0843051FA url=https://broker.example/"}),
       "lyrebird.exe"},
      {Way::Obfs4,
       bridgeLines({"obfs4 192.0.2.30:443 " + kObfs4Ids[0] + " cert=x iat-mode=0",
                    "obfs4 [2001:db8::31]:80 " + kObfs4Ids[1] + " cert=y iat-mode=0",
                    "obfs4 192.0.2.32:80 " + kObfs4Ids[2] + " cert=z iat-mode=0"}),
       "lyrebird.exe"},
      {Way::Meek, bridgeLines({"meek_lite 192.0.2.20:80 DD url=https://meek.example/"}), "lyrebird.exe"}};
  offer.programFound = std::move(found);
  return offer;
}

// Tor's log when the transport could not reach one bridge, as Tor names it.
std::string unreachable(const std::string& peer, const std::string& id) {
  return "650 WARN Proxy Client: unable to connect OR connection (handshaking (proxy)) with " + peer + " ID=<none> RSA_ID=" +
         id + " (\"general SOCKS server failure\")\r\n";
}

// Tor's bootstrap problem with one bridge.
std::string problemWith(const std::string& hostAddress, const std::string& id, const char* recommendation = "ignore") {
  // The recommendation defaults to ignore. Cases pass warn to show that even a warning about a
  // single bridge counts toward that bridge, not against the whole way.
  return "650 STATUS_CLIENT WARN BOOTSTRAP PROGRESS=5 TAG=conn SUMMARY=\"Connecting to a relay\" WARNING=\"Connection "
         "refused\" REASON=CONNECTREFUSED COUNT=1 RECOMMENDATION=" + std::string(recommendation) + " HOSTID=\"" + id +
         "\" HOSTADDR=\"" + hostAddress + "\"\r\n";
}

// A broker message from snowflake's transport. Whether it counts as a failure depends on its text,
// as the snowflake test shows.
std::string brokerSays(const std::string& what) {
  return "650 NOTICE Managed proxy \"pluggable_transports\\lyrebird.exe\": broker failure " + what + "\r\n";
}

// Snowflake's broker not reached on its try and on its next, 10 s later.
const std::string kBrokerDown = kBrokerFailure + kBrokerFailure;
// All three obfs4 bridges reported unreachable, enough to end obfs4 as BridgeUnreachable.
const std::string kObfs4AllUnreachable = unreachable("192.0.2.30:443", kObfs4Ids[0]) +
                                         unreachable("[2001:db8::31]:80", kObfs4Ids[1]) +
                                         unreachable("192.0.2.32:80", kObfs4Ids[2]);

// The transport a switch's bridges need, as its first bridge shows; none
// for the way back to direct.
std::optional<std::string> transportOf(const std::string& command) {
  // The transport is the first word of the first Bridge value. The offset 9 is the length of '
  // Bridge="', so 'Bridge="obfs4 …' gives obfs4.
  const std::size_t bridge = command.find(" Bridge=\"");
  if (command.rfind("SETCONF UseBridges=1", 0) != 0 || bridge == std::string::npos) return std::nullopt;
  return command.substr(bridge + 9, command.find(' ', bridge + 9) - bridge - 9);
}

// The way each command sent switches to, as its bridges show.
std::optional<std::string> switchOf(const std::string& command) {
  // The way back to direct is named "direct". meek_lite is renamed meek so the names match the Way
  // names. A UseBridges=1 command without a Bridge value shows as "?".
  if (command.rfind("SETCONF UseBridges=0", 0) == 0) return "direct";
  if (command.rfind("SETCONF UseBridges=1", 0) != 0) return std::nullopt;
  const std::optional<std::string> transport = transportOf(command);
  if (!transport) return "?";
  return *transport == "meek_lite" ? "meek" : *transport;
}

// One step of a script. at is the clock value passed to the pump, in thousandths of a second as
// the 40'000 and 60'000 bounds suggest. A non-empty tor is fed through received, and an empty one
// calls tick instead.
struct Moment {
  std::uint64_t at;
  std::string tor;  // empty: time passes
};

// One scripted run. remembered is the way that worked last time and found is as in offer. switches
// lists each SETCONF's way in the order sent, and ends lists each way left with its reason.
// outcome and wayIn are the pump's final state.
struct Journey {
  const char* what;
  std::optional<Way> remembered;
  std::vector<bool> found;
  std::vector<Moment> moments;
  Outcome outcome;
  std::optional<Way> wayIn;
  std::vector<std::string> switches;
  std::vector<std::pair<Way, WayEnd>> ends;
  // Sent as the reply to GETCONF UseBridges. One case appends more replies here, to answer later
  // commands in the same first read.
  std::string bridgesAnswer = kNoBridges;
  // Answers only the first SETCONF with 552, whatever way it switches to.
  bool refuseFirstSwitch = false;
  // Tor launches the transport each switch to bridges needs, but after
  // these (counted from 1): it left the shared program stopped.
  std::vector<int> unlaunched = {};
};

// tips keeps each tip only where it differs from the previous one, and pluginsGiven runs parallel
// to switches.
struct Travelled {
  Outcome outcome;
  std::optional<Way> wayIn;
  std::vector<std::string> switches;
  std::vector<std::pair<Way, WayEnd>> ends;
  std::vector<std::wstring> tips;
  std::vector<bool> pluginsGiven;
};

// Plays Tor through a journey; each switch is answered as Tor does.
Travelled travel(const Journey& journey) {
  test_crypto::TestHmac hmac;
  // The plan is built from the offer with this journey's found flags and remembered way.
  BootstrapPump pump(0, relay::RelayAddress{L"127.0.0.1", 9050},
                     relay::WayPlan(offer(journey.found), journey.remembered));
  // The cookie, client nonce and HMAC are given before the first read, which carries the server's
  // challenge the pump must answer.
  pump.channelFound(kCookie, kClientNonce, hmac);
  Travelled out{};
  // Cleared by std::exchange on the first SETCONF, so only that switch is refused.
  bool refuse = journey.refuseFirstSwitch;
  // Counts switches to bridges from 1, to match against unlaunched. Switches back to direct get 0,
  // so they never match.
  int bridgeSwitches = 0;
  pump.connected();
  // A std::function so the lambda can call itself. The answer to one switch may make the pump send
  // another, which is then answered at the same now before the next Moment.
  std::function<void(std::string, std::uint64_t)> take = [&](std::string sent, std::uint64_t now) {
    // Each switch gets its answer before time goes on.
    for (std::size_t at = 0; (at = sent.find("SETCONF ", at)) != std::string::npos; ++at) {
      const std::string command = sent.substr(at, sent.find("\r\n", at) - at);
      out.switches.push_back(*switchOf(command));
      out.pluginsGiven.push_back(command.find("ClientTransportPlugin=") != std::string::npos);
      const bool refused = std::exchange(refuse, false);
      const std::optional<std::string> transport = transportOf(command);
      const int switchNumber = transport ? ++bridgeSwitches : 0;
      // A bridge switch that is neither refused nor listed in unlaunched gets OK and its
      // transport's launch in one read. Any other switch gets OK alone, or 552 when refused.
      if (!refused && transport &&
          std::find(journey.unlaunched.begin(), journey.unlaunched.end(), switchNumber) == journey.unlaunched.end()) {
        take(pump.received(kOk + "650 TRANSPORT_LAUNCHED client " + *transport + " 127.0.0.1 4000\r\n", now), now);
      } else {
        take(pump.received(refused ? "552 Unrecognized option\r\n" : kOk, now), now);
      }
    }
    // The tip is read after every exchange, but kept only when it changes.
    if (const relay::WayPlan* plan = pump.plan()) {
      const std::wstring tip = bootstrapTip(pump.latest(), plan);
      if (out.tips.empty() || out.tips.back() != tip) out.tips.push_back(tip);
    }
  };
  // The first read holds every reply to the opening commands in order: kInfo, the challenge, OK to
  // AUTHENTICATE, the listeners, the UseBridges answer, OK to SETEVENTS and the phase at 0
  // percent.
  take(pump.received(kInfo + kChallenge + kOk + kListeners + journey.bridgesAnswer + kOk + kPhase0, 0), 0);
  for (const Moment& moment : journey.moments) {
    take(moment.tor.empty() ? pump.tick(moment.at) : pump.received(moment.tor, moment.at), moment.at);
  }
  out.outcome = pump.outcome();
  if (const relay::WayPlan* plan = pump.plan()) {
    // wayIn is taken only when the run ended Done, so a stalled or waiting run leaves it empty.
    if (out.outcome == Outcome::Done) out.wayIn = plan->current();
    for (const relay::WayTried& tried : plan->tried()) out.ends.emplace_back(tried.way, tried.end);
  }
  return out;
}

void expectTravelled(const Journey& journey) {
  SCOPED_TRACE(journey.what);
  const Travelled travelled = travel(journey);
  EXPECT_EQ(travelled.outcome, journey.outcome);
  EXPECT_EQ(travelled.wayIn, journey.wayIn);
  EXPECT_EQ(travelled.switches, journey.switches);
  EXPECT_EQ(travelled.ends, journey.ends);
}

// Each journey leaves direct or a bridge way for one reason: a stall, a warning, a transport that
// keeps ending, a missing program, a refused switch or failed bridges. The run ends on the first
// way that reaches 100 percent.
TEST(WayPlan, AJourneyGoesFromWayToWayUntilOneReachesTheNetwork) {
  const std::vector<bool> all = {true, true, true};
  // Direct still at conn is left at the 40'000 or 60'000 tick. Its refused warning leaves it at
  // once while at conn, but after conn_done only once 30 s pass: 5'000 + 30'000 = 35'000, not
  // 34'999. The warning at 60'001 comes after the switch, so it does not end snowflake.
  // Snowflake's progress 89 s apart keeps it, and only the longer silences end snowflake and
  // obfs4. Ticks at 239 s and 241 s bracket the bound for the user's own bridges.
  const Journey journeys[] = {
      {"direct works", std::nullopt, all, {{1000, progress(45, "requesting_descriptors")}, {2000, progress(100, "done")}},
       Outcome::Done, Way::Direct, {}, {}},
      {"direct refused before any relay answered: Tor's warning leaves it at once, the first bridges work",
       std::nullopt, all,
       {{1000, progress(5, "conn")}, {5'000, kRefusedWarn}, {7'000, progress(10, "conn_done")},
        {9'000, progress(100, "done")}},
       Outcome::Done, Way::Snowflake, {"snowflake"}, {{Way::Direct, WayEnd::Warned}}},
      {"direct past its first relay: Tor's warning stands half a minute", std::nullopt, all,
       {{1000, progress(10, "conn_done")}, {5'000, kRefusedWarn}, {34'999, ""}, {35'000, ""},
        {37'000, progress(14, "handshake")}, {40'000, progress(100, "done")}},
       Outcome::Done, Way::Snowflake, {"snowflake"}, {{Way::Direct, WayEnd::Warned}}},
      {"direct reaches no relay in 40 s, then each bridge way fails as its transport says", std::nullopt, all,
       {{1000, progress(5, "conn")}, {60'000, ""}, {60'001, kRefusedWarn}, {62'000, progress(10, "conn_done") + kBrokerDown},
        {65'000, kOtherLog + kObfs4AllUnreachable}, {70'000, kMeekWarn}},
       Outcome::Stalled, std::nullopt, {"snowflake", "obfs4", "meek"},
       {{Way::Direct, WayEnd::Stalled},
        {Way::Snowflake, WayEnd::BrokerUnreachable},
        {Way::Obfs4, WayEnd::BridgeUnreachable},
        {Way::Meek, WayEnd::Warned}}},
      {"a way without progress for its bound is left, one that moves is never cut off", std::nullopt, all,
       {{60'000, ""},
        {61'000, progress(10, "conn_done")},
        {150'000, progress(14, "handshake")},
        {239'000, progress(15, "handshake_done")},
        {328'000, progress(20, "onehop_create")},
        {418'000, ""},
        {419'000, progress(25, "requesting_status")},
        {479'000, ""},
        {480'000, progress(100, "done")}},
       Outcome::Done, Way::Meek, {"snowflake", "obfs4", "meek"},
       {{Way::Direct, WayEnd::Stalled}, {Way::Snowflake, WayEnd::Stalled}, {Way::Obfs4, WayEnd::Stalled}}},
      {"a transport whose program is missing is never asked for", std::nullopt, {false, true, true},
       {{60'000, ""}, {63'000, progress(100, "done")}},
       Outcome::Done, Way::Obfs4, {"obfs4"},
       {{Way::Direct, WayEnd::Stalled}, {Way::Snowflake, WayEnd::ProgramMissing}}},
      {"a transport that keeps ending or cannot start is left", std::nullopt, all,
       {{60'000, ""}, {61'000, kTransportEnded}, {62'000, kTransportEnded}, {63'000, kTransportEnded},
        {64'000, kNotStarted}, {65'000, progress(100, "done")}},
       Outcome::Done, Way::Meek, {"snowflake", "obfs4", "meek"},
       {{Way::Direct, WayEnd::Stalled}, {Way::Snowflake, WayEnd::TransportEnds}, {Way::Obfs4, WayEnd::TransportMissing}}},
      {"the way that worked last time goes first", Way::Obfs4, all, {{3000, progress(100, "done")}},
       Outcome::Done, Way::Obfs4, {"obfs4"}, {}},
      {"the way that worked last time stalls: then the whole order", Way::Obfs4, all,
       {{60'000, ""}, {62'000, progress(100, "done")}},
       Outcome::Done, Way::Direct, {"obfs4", "direct"}, {{Way::Obfs4, WayEnd::Stalled}}},
      {"a remembered way whose program has gone is not tried first", Way::Obfs4, {true, false, true},
       {{2000, progress(100, "done")}}, Outcome::Done, Way::Direct, {}, {}},
      {"a switch Tor refuses is left at once", std::nullopt, all,
       {{60'000, ""}, {61'000, progress(100, "done")}},
       Outcome::Done, Way::Obfs4, {"snowflake", "obfs4"},
       {{Way::Direct, WayEnd::Stalled}, {Way::Snowflake, WayEnd::Refused}}, kNoBridges, true},
      {"the user's own bridges: Tor's way alone, its stall rule as before", std::nullopt, all,
       {{1000, progress(5, "conn")}, {60'000, ""}, {239'000, ""}, {241'000, ""}},
       Outcome::Stalled, std::nullopt, {}, {}, kOwnBridges},
  };
  for (const Journey& journey : journeys) expectTravelled(journey);
}

// A bridge is counted failed however Tor names it: by address, by identity, or by both. A bridge
// way ends only once all of its bridges have failed, and reports about a way already left count
// against nothing.
TEST(WayPlan, ABridgeWayIsLeftOnlyOnceEveryBridgeOfItHasFailed) {
  const std::vector<bool> all = {true, true, true};
  // Remembered obfs4 goes first: its bridges are the ones Tor tries.
  const auto obfs4 = [&](const char* what, std::vector<Moment> moments, Outcome outcome, std::optional<Way> wayIn,
                         std::vector<std::string> switches, std::vector<std::pair<Way, WayEnd>> ends) {
    // Fixes the remembered way to obfs4 and every program as found, leaving each case only its
    // script and expectations.
    return Journey{what, Way::Obfs4, all, std::move(moments), outcome, wayIn, std::move(switches), std::move(ends)};
  };
  // Two dead obfs4 bridges leave the way, and the third is enough. A bracketed log address and the
  // bare event form of one IPv6 bridge count once. After the plan moves on to direct, reports on
  // obfs4 change nothing. The last way's end is listed once, not again as a stall at 50'000, and
  // warnings from direct's relay after its switch do not end snowflake or obfs4.
  const Journey journeys[] = {
      obfs4("the first bridge dead, the second carries Tor through",
            {{1000, unreachable("192.0.2.30:443", kObfs4Ids[0])}, {2000, problemWith("192.0.2.30:443", kObfs4Ids[0])},
             {4000, progress(100, "done")}},
            Outcome::Done, Way::Obfs4, {"obfs4"}, {}),
      obfs4("the last one dead, named by Tor's warning alone",
            {{1000, problemWith("192.0.2.32:80", "?", "warn")}, {4000, progress(100, "done")}},
            Outcome::Done, Way::Obfs4, {"obfs4"}, {}),
      obfs4("an IPv6 bridge named bracketed in the log, bare in the event, each the same bridge",
            {{1000, unreachable("[2001:db8::31]:80", "?")}, {1500, problemWith("2001:db8:0::31:80", "?")},
             {2000, unreachable("192.0.2.30:443", kObfs4Ids[0])}, {4000, progress(100, "done")}},
            Outcome::Done, Way::Obfs4, {"obfs4"}, {}),
      obfs4("all three dead, however Tor names them: the way is left",
            {{1000, unreachable("[scrubbed]", kObfs4Ids[0])}, {1500, problemWith("2001:db8::31:80", "?")},
             {2000, unreachable("192.0.2.32:80", "?")}, {3000, progress(100, "done")}},
            Outcome::Done, Way::Direct, {"obfs4", "direct"}, {{Way::Obfs4, WayEnd::BridgeUnreachable}}),
      obfs4("news of the way left behind is not the next way's",
            {{1000, kObfs4AllUnreachable}, {1200, unreachable("192.0.2.30:443", kObfs4Ids[0])},
             {1300, problemWith("192.0.2.32:80", kObfs4Ids[2], "warn")}, {3000, progress(100, "done")}},
            Outcome::Done, Way::Direct, {"obfs4", "direct"}, {{Way::Obfs4, WayEnd::BridgeUnreachable}}),
      {"the last way left on its transport's word is listed once", std::nullopt, all,
       {{1000, progress(5, "conn")}, {40'000, ""}, {41'000, kBrokerDown}, {42'000, kObfs4AllUnreachable},
        {43'000, unreachable("192.0.2.20:80", "DD")}, {50'000, ""}},
       Outcome::Stalled, std::nullopt, {"snowflake", "obfs4", "meek"},
       {{Way::Direct, WayEnd::Stalled},
        {Way::Snowflake, WayEnd::BrokerUnreachable},
        {Way::Obfs4, WayEnd::BridgeUnreachable},
        {Way::Meek, WayEnd::BridgeUnreachable}}},
      {"after direct, its relays' late problems are not the bridges'", std::nullopt, all,
       {{1000, progress(5, "conn")}, {40'000, ""}, {40'100, kRefusedWarn + problemWith("127.0.0.1:5002", "?", "warn")},
        {41'000, kBrokerDown}, {44'000, kRefusedWarn}, {46'000, progress(100, "done")}},
       Outcome::Done, Way::Obfs4, {"snowflake", "obfs4"},
       {{Way::Direct, WayEnd::Stalled}, {Way::Snowflake, WayEnd::BrokerUnreachable}}},
  };
  for (const Journey& journey : journeys) expectTravelled(journey);
}

TEST(WayPlan, SnowflakesBrokerIsLeftWhenItFailsAgainNotWhenItAnswersItHasNoProxy) {
  const std::vector<bool> all = {true, true, true};
  // A broker answer that it has no proxy now, which never counts as a broker failure.
  const std::string noProxies = brokerSays("no snowflake proxies currently available");
  // Counts as one broker failure, like kBrokerFailure.
  const std::string timedOut = brokerSays("timed out waiting for answer!");
  // Direct sits at conn until the 40'000 tick, which switches to snowflake.
  const std::vector<Moment> toSnowflake = {{1000, progress(5, "conn")}, {40'000, ""}};
  const auto then = [&](std::vector<Moment> more) {
    std::vector<Moment> moments = toSnowflake;
    moments.insert(moments.end(), more.begin(), more.end());
    return moments;
  };
  // Snowflake taken at 40'000 is kept at 129'999 and left at 130'000 when its broker keeps
  // answering no proxy: 40'000 + 90'000. A no-proxy answer between two failures does not break
  // their run, so failures at 41'000 and 61'000 still end snowflake as BrokerUnreachable. A
  // warning about one of its two bridges leaves the other, which carries Tor through.
  const Journey journeys[] = {
      {"no proxy for now, then one: snowflake carries Tor through", std::nullopt, all,
       then({{41'000, noProxies}, {51'000, timedOut}, {52'000, problemWith("192.0.2.3:80", kSnowflakeId, "warn")},
             {61'000, progress(100, "done")}}),
       Outcome::Done, Way::Snowflake, {"snowflake"}, {{Way::Direct, WayEnd::Stalled}}},
      {"the broker answers no proxy until the bound", std::nullopt, all,
       then({{41'000, noProxies}, {51'000, noProxies}, {129'999, ""}, {130'000, ""}}),
       Outcome::Waiting, std::nullopt, {"snowflake", "obfs4"},
       {{Way::Direct, WayEnd::Stalled}, {Way::Snowflake, WayEnd::NoProxies}}},
      {"one failure of the broker is a passing fault, two running are not", std::nullopt, all,
       then({{41'000, kBrokerFailure}, {51'000, noProxies}, {61'000, kBrokerFailure}}),
       Outcome::Waiting, std::nullopt, {"snowflake", "obfs4"},
       {{Way::Direct, WayEnd::Stalled}, {Way::Snowflake, WayEnd::BrokerUnreachable}}},
  };
  for (const Journey& journey : journeys) expectTravelled(journey);
}

TEST(WayPlan, TheWayInIsTheOneTorWasSetToWhenItGotThrough) {
  const std::vector<bool> all = {true, true, true};
  const std::string warm =
      "250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=100 TAG=done SUMMARY=\"Done\"\r\n250 OK\r\n";
  // The first read already answers the bootstrap phase with 100 percent, so the pump ends Done on
  // direct and never switches to the remembered obfs4.
  const Journey journeys[] = {
      {"a warm Tor at 100 % in its first answer got through its own way, not the remembered one", Way::Obfs4, all, {},
       Outcome::Done, Way::Direct, {}, {}, kNoBridges + kOk + warm},
  };
  for (const Journey& journey : journeys) {
    SCOPED_TRACE(journey.what);
    test_crypto::TestHmac hmac;
    BootstrapPump pump(0, relay::RelayAddress{L"127.0.0.1", 9050},
                       relay::WayPlan(offer(journey.found), journey.remembered));
    pump.channelFound(kCookie, kClientNonce, hmac);
    pump.connected();
    pump.received(kInfo + kChallenge + kOk + kListeners + journey.bridgesAnswer, 0);
    EXPECT_EQ(pump.outcome(), journey.outcome);
    EXPECT_EQ(pump.wayIn(), *journey.wayIn);
  }
}

// A pump past the talk's start, direct, its switches answered by hand.
struct HandAnswered {
  test_crypto::TestHmac hmac;
  BootstrapPump pump{0, relay::RelayAddress{L"127.0.0.1", 9050}, relay::WayPlan(offer({true, true, true}), std::nullopt)};

  HandAnswered() {
    pump.channelFound(kCookie, kClientNonce, hmac);
    pump.connected();
    pump.received(kInfo + kChallenge + kOk + kListeners + kNoBridges + kOk + kPhase0, 0);
    pump.received(progress(5, "conn"), 1000);
  }
};

TEST(WayPlan, EachAnswerBelongsToItsOwnSwitch) {
  const std::string kRefused = "552 Unrecognized option\r\n";
  {
    // The OK arrives after Tor reported 100 percent on direct, so the pump sends the switch back
    // to direct and credits direct.
    SCOPED_TRACE("100 % before the switch's answer: through direct, the switch undone");
    HandAnswered h;
    ASSERT_EQ(switchOf(h.pump.tick(40'000)), "snowflake");
    EXPECT_EQ(h.pump.received(progress(100, "done") + kOk, 40'100), "SETCONF UseBridges=0 Bridge\r\n");
    EXPECT_EQ(h.pump.outcome(), Outcome::Done);
    EXPECT_EQ(h.pump.wayIn(), Way::Direct);
  }
  {
    // With the OK read before the 100 percent, the switch counts as taken and nothing is sent.
    SCOPED_TRACE("100 % after it: through snowflake, nothing undone");
    HandAnswered h;
    h.pump.tick(40'000);
    EXPECT_EQ(h.pump.received(kOk + progress(100, "done"), 40'100), "");
    EXPECT_EQ(h.pump.wayIn(), Way::Snowflake);
  }
  {
    // Snowflake is left by its broker while its own switch is still unanswered, so nothing is sent
    // yet. The 552 then answers that switch, and obfs4 is sent rather than being skipped.
    SCOPED_TRACE("a refusal of a way already left does not skip the next one");
    HandAnswered h;
    h.pump.tick(40'000);
    EXPECT_EQ(h.pump.received(kBrokerDown, 41'000), "");
    EXPECT_EQ(switchOf(h.pump.received(kRefused, 41'100)), "obfs4");
    h.pump.received(kOk + "650 TRANSPORT_LAUNCHED client obfs4 127.0.0.1 4000\r\n" + progress(100, "done"), 42'000);
    EXPECT_EQ(h.pump.outcome(), Outcome::Done);
    EXPECT_EQ(h.pump.wayIn(), Way::Obfs4);
    std::vector<std::pair<Way, WayEnd>> ends;
    for (const relay::WayTried& tried : h.pump.plan()->tried()) ends.emplace_back(tried.way, tried.end);
    EXPECT_EQ(ends, (std::vector<std::pair<Way, WayEnd>>{{Way::Direct, WayEnd::Stalled},
                                                         {Way::Snowflake, WayEnd::BrokerUnreachable}}));
  }
  {
    SCOPED_TRACE("the way back to direct taken gives no plugins: the next bridges still carry them");
    // The remembered obfs4 switch is refused, the way back to direct carries no plugins, and
    // snowflake, the next bridge switch, still carries them.
    const Journey refusedRemembered{"", Way::Obfs4, {true, true, true}, {{1000, progress(5, "conn")}, {41'000, ""}},
                                    Outcome::Waiting, std::nullopt, {}, {}, kNoBridges, true};
    const Travelled travelled = travel(refusedRemembered);
    EXPECT_EQ(travelled.switches, (std::vector<std::string>{"obfs4", "direct", "snowflake"}));
    EXPECT_EQ(travelled.pluginsGiven, (std::vector<bool>{true, false, true}));
  }
}

// A bridge switch that sees no launch of its own transport is sent once more 3 s after it went:
// snowflake is left at 41'000, so the resend comes at 44'000 and not at 43'900. A launch of
// snowflake's transport does not count for obfs4. When the resend is not launched either, obfs4's
// own bound ends it by the 101'000 tick and meek follows.
TEST(WayPlan, ASwitchWhoseTransportTorLeftStoppedIsSentOnceMore) {
  const std::vector<bool> all = {true, true, true};
  const std::string snowflakeLaunched = "650 TRANSPORT_LAUNCHED client snowflake 127.0.0.1 4001\r\n";
  const std::vector<Moment> toObfs4 = {{1000, progress(5, "conn")}, {40'000, ""}, {41'000, kBrokerDown}};
  const auto then = [&](std::vector<Moment> more) {
    std::vector<Moment> moments = toObfs4;
    moments.insert(moments.end(), more.begin(), more.end());
    return moments;
  };
  const Journey journeys[] = {
      {"the switch from snowflake to obfs4 leaves the one program stopped: sent again, obfs4 runs", std::nullopt,
       all, then({{43'900, ""}, {44'000, ""}, {46'000, progress(100, "done")}}), Outcome::Done, Way::Obfs4,
       {"snowflake", "obfs4", "obfs4"}, {{Way::Direct, WayEnd::Stalled}, {Way::Snowflake, WayEnd::BrokerUnreachable}},
       kNoBridges, false, {2}},
      {"a launch of another way's transport is not this way's", std::nullopt, all,
       then({{42'000, snowflakeLaunched}, {44'000, ""}, {46'000, progress(100, "done")}}), Outcome::Done, Way::Obfs4,
       {"snowflake", "obfs4", "obfs4"}, {{Way::Direct, WayEnd::Stalled}, {Way::Snowflake, WayEnd::BrokerUnreachable}},
       kNoBridges, false, {2}},
      {"launched in time: nothing is sent again", std::nullopt, all,
       then({{44'000, ""}, {50'000, ""}, {52'000, progress(100, "done")}}), Outcome::Done, Way::Obfs4,
       {"snowflake", "obfs4"}, {{Way::Direct, WayEnd::Stalled}, {Way::Snowflake, WayEnd::BrokerUnreachable}}},
      {"never launched: asked for once more, then the way's bound decides", std::nullopt, all,
       then({{44'000, ""}, {50'000, ""}, {80'000, ""}, {101'000, ""}}), Outcome::Waiting, std::nullopt,
       {"snowflake", "obfs4", "obfs4", "meek"},
       {{Way::Direct, WayEnd::Stalled}, {Way::Snowflake, WayEnd::BrokerUnreachable}, {Way::Obfs4, WayEnd::Stalled}},
       kNoBridges, false, {2, 3}},
  };
  for (const Journey& journey : journeys) expectTravelled(journey);
}

// Plugin lines ride on the first switch Tor accepts and on no later one. When that first switch is
// refused, the next one carries them again.
TEST(WayPlan, ThePluginsGoWithTheFirstSwitchTorTakesAndNeverAgain) {
  const std::vector<bool> all = {true, true, true};
  const Journey refusedFirst{"", std::nullopt, all, {{60'000, ""}, {61'000, kObfs4AllUnreachable}}, Outcome::Waiting,
                             std::nullopt, {}, {}, kNoBridges, true};
  EXPECT_EQ(travel(refusedFirst).pluginsGiven, (std::vector<bool>{true, true, false}));
  const Journey takenFirst{"", std::nullopt, all, {{60'000, ""}, {61'000, kBrokerDown}}, Outcome::Waiting,
                           std::nullopt, {}, {}};
  EXPECT_EQ(travel(takenFirst).pluginsGiven, (std::vector<bool>{true, false}));
}

TEST(WayPlan, TheTipSaysWhichWayAndHowFar) {
  const Journey journey{"", std::nullopt, {true, true, true},
                        {{1000, progress(5, "conn")}, {60'000, ""}, {62'000, progress(35, "loading_status")},
                         {63'000, kBrokerDown}},
                        Outcome::Waiting, std::nullopt, {"snowflake", "obfs4"}, {}};
  // Each tip shows Tor's last percent. Once a bridge way is taken, it also names the way and its
  // place among the ways tried, counting direct: snowflake 2 of 4, obfs4 3 of 4.
  const Travelled travelled = travel(journey);
  // A way just taken has heard nothing of its own: Tor stands where it stood.
  EXPECT_EQ(travelled.tips, (std::vector<std::wstring>{
                                L"Quenvar 1.0：正在连接 Tor 网络 0%（正在启动）",
                                L"Quenvar 1.0：正在连接 Tor 网络 5%（正在连接中继）",
                                L"Quenvar 1.0：直连被阻断，正在通过内置网桥（snowflake，2/4）连接 5%",
                                L"Quenvar 1.0：直连被阻断，正在通过内置网桥（snowflake，2/4）连接 35%",
                                L"Quenvar 1.0：直连被阻断，正在通过内置网桥（obfs4，3/4）连接 35%"}));
  // A way whose program is missing is not counted among those tried.
  const Journey withoutSnowflake{"", std::nullopt, {false, true, true}, {{1000, progress(5, "conn")}, {60'000, ""}},
                                 Outcome::Waiting, std::nullopt, {"obfs4"}, {}};
  EXPECT_EQ(travel(withoutSnowflake).tips.back(), L"Quenvar 1.0：直连被阻断，正在通过内置网桥（obfs4，2/3）连接 5%");
  // Once through, the tip names a bridge way, but not direct.
  EXPECT_EQ(relay::onTip(Way::Obfs4), L"Quenvar 1.0（经内置网桥 obfs4 连接）");
  EXPECT_EQ(relay::onTip(Way::Direct), L"Quenvar 1.0");
}

TEST(WayPlan, TheSwitchIsOneCommandWithEveryPluginAndTheWaysBridgesQuoted) {
  test_crypto::TestHmac hmac;
  BootstrapPump pump(0, relay::RelayAddress{L"127.0.0.1", 9050}, relay::WayPlan(offer({true, true, true}), Way::Obfs4));
  pump.channelFound(kCookie, kClientNonce, hmac);
  pump.connected();
  // The remembered obfs4 goes first, so its switch follows the opening commands with no tick
  // needed. The switch quotes every plugin, doubling its backslashes, and then each of obfs4's
  // bridge lines in the offer's order.
  std::string sent = pump.received(kInfo + kChallenge + kOk + kListeners + kNoBridges, 0);
  sent += pump.received(kOk, 0);
  sent += pump.received(kPhase0, 0);
  EXPECT_EQ(sent,
            "AUTHCHALLENGE SAFECOOKIE 404142434445464748494A4B4C4D4E4F505152535455565758595A5B5C5D5E5F\r\n"
            "AUTHENTICATE A92EA96C55FE3FE1A2ABA93FDC6365E8FCFFC7B581869117D344B8B049146E89\r\n"
            "GETINFO net/listeners/socks\r\nGETCONF UseBridges\r\nSETEVENTS STATUS_CLIENT WARN NOTICE TRANSPORT_LAUNCHED\r\n"
            "GETINFO status/bootstrap-phase\r\n"
            "SETCONF UseBridges=1 ClientTransportPlugin=\"snowflake exec pluggable_transports\\\\lyrebird.exe\" "
            "ClientTransportPlugin=\"meek_lite,obfs4 exec pluggable_transports\\\\lyrebird.exe\" "
            "Bridge=\"obfs4 192.0.2.30:443 0000000000000000000000000000000000000001 cert=x iat-mode=0\" "
            "Bridge=\"obfs4 [2001:db8::31]:80 0000000000000000000000000000000000000002 cert=y iat-mode=0\" "
            "Bridge=\"obfs4 192.0.2.32:80 0000000000000000000000000000000000000003 cert=z iat-mode=0\"\r\n");
}

}  // namespace
