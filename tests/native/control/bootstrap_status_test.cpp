#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "control/bootstrap_status.h"
#include "control/tor_control_reply.h"

namespace {

using relay::BootstrapStatus;
using relay::ControlReply;
using relay::Recommendation;

ControlReply readOne(const std::string& bytes, bool event) {
  relay::ReplyReader reader;
  EXPECT_TRUE(reader.feed(bytes));
  auto all = event ? reader.takeEvents() : reader.takeReplies();
  EXPECT_EQ(all.size(), 1u);
  return all.empty() ? ControlReply{} : all.front();
}

std::optional<BootstrapStatus> ofEvent(const std::string& line) {
  return relay::bootstrapOfEvent(readOne(line + "\r\n", true));
}

TEST(BootstrapStatus, ProgressEventsAsTorSendsThem) {
  const struct {
    std::string line;
    int progress;
    std::string tag;
    std::string summary;
  } cases[] = {
      {"650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=5 TAG=conn SUMMARY=\"Connecting to a relay\"", 5, "conn",
       "Connecting to a relay"},
      {"650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=45 TAG=requesting_descriptors SUMMARY=\"Asking for relay "
       "descriptors\"",
       45, "requesting_descriptors", "Asking for relay descriptors"},
      {"650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=100 TAG=done SUMMARY=\"Done\"", 100, "done", "Done"},
      // Keywords in another order, one unknown, no summary.
      {"650 STATUS_CLIENT NOTICE BOOTSTRAP TAG=loading_status NEWKEY=\"x y\" PROGRESS=30", 30, "loading_status", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto status = ofEvent(c.line);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->progress, c.progress);
    EXPECT_EQ(status->tag, c.tag);
    EXPECT_EQ(status->summary, c.summary);
    EXPECT_FALSE(status->problem);
    EXPECT_EQ(status->recommendation, Recommendation::None);
  }
}

TEST(BootstrapStatus, AProblemCarriesTorsWarningReasonCountAndAdvice) {
  const auto ignore = ofEvent(
      "650 STATUS_CLIENT WARN BOOTSTRAP PROGRESS=5 TAG=conn SUMMARY=\"Connecting to a relay\" WARNING=\"Connection "
      "refused\" REASON=CONNECTREFUSED COUNT=1 RECOMMENDATION=ignore HOSTID=\"$0123\" HOSTADDR=\"127.0.0.1:6001\"");
  ASSERT_TRUE(ignore);
  EXPECT_TRUE(ignore->problem);
  EXPECT_EQ(ignore->progress, 5);
  EXPECT_EQ(ignore->warning, "Connection refused");
  EXPECT_EQ(ignore->reason, "CONNECTREFUSED");
  EXPECT_EQ(ignore->count, 1);
  EXPECT_EQ(ignore->recommendation, Recommendation::Ignore);
  EXPECT_EQ(ignore->hostAddress, "127.0.0.1:6001");

  const auto warn = ofEvent(
      "650 STATUS_CLIENT WARN BOOTSTRAP RECOMMENDATION=warn COUNT=10 REASON=NOROUTE WARNING=\"Network is "
      "unreachable\" PROGRESS=14 TAG=handshake SUMMARY=\"Handshaking with a relay\"");
  ASSERT_TRUE(warn);
  EXPECT_EQ(warn->recommendation, Recommendation::Warn);
  EXPECT_EQ(warn->count, 10);
  EXPECT_EQ(warn->warning, "Network is unreachable");
  EXPECT_EQ(warn->tag, "handshake");
}

TEST(BootstrapStatus, TorForWindowsSocketErrorNamesAreLeftOutOfItsWarning) {
  const struct {
    const char* warning;
    const char* read;
  } cases[] = {
      {"Connection refused [WSAECONNREFUSED ]", "Connection refused"},
      {"Connection timed out [WSAETIMEDOUT ]", "Connection timed out"},
      {"Connection refused", "Connection refused"},
      {"unexpected eof while reading", "unexpected eof while reading"},
      // Only a Windows error's name in Tor's form goes.
      {"see [WSAE lower ]", "see [WSAE lower ]"},
      {"Refused [WSAECONNREFUSED]", "Refused [WSAECONNREFUSED]"},
      {" [WSAENETDOWN ]", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warning);
    const auto status = ofEvent(std::string("650 STATUS_CLIENT WARN BOOTSTRAP PROGRESS=5 TAG=conn WARNING=\"") +
                                c.warning + "\" REASON=CONNECTREFUSED COUNT=1 RECOMMENDATION=ignore");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->warning, c.read);
  }
}

TEST(BootstrapStatus, OtherEventsAndUnreadableOnesAreNoStatus) {
  const char* cases[] = {
      "650 STATUS_CLIENT NOTICE CIRCUIT_ESTABLISHED",
      "650 STATUS_CLIENT NOTICE CONSENSUS_ARRIVED",
      "650 STATUS_CLIENT NOTICE ENOUGH_DIR_INFO",
      "650 STATUS_GENERAL WARN CLOCK_SKEW SKEW=-3600 SOURCE=OR:127.0.0.1:5000",
      "650 CIRC 1 BUILT",
      "650 STATUS_CLIENT NOTICE BOOTSTRAP TAG=conn",                          // no progress
      "650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=5",                        // no tag
      "650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=101 TAG=done",             // beyond 100
      "650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=-1 TAG=conn",
      "650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=5x TAG=conn",
      "650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=5 TAG=conn SUMMARY=\"unended",
      "650 STATUS_CLIENT LOUD BOOTSTRAP PROGRESS=5 TAG=conn",                 // no severity
      "650 STATUS_CLIENTX NOTICE BOOTSTRAP PROGRESS=5 TAG=conn",
  };
  for (const char* line : cases) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(ofEvent(line));
  }
  // A command's reply is no event, whatever it says.
  EXPECT_FALSE(relay::bootstrapOfEvent(
      readOne("250 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=5 TAG=conn\r\n", false)));
}

TEST(BootstrapStatus, ThePhaseAnswerReadsLikeAnEvent) {
  const auto starting = relay::bootstrapOfPhaseReply(readOne(
      "250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=0 TAG=starting SUMMARY=\"Starting\"\r\n250 OK\r\n",
      false));
  ASSERT_TRUE(starting);
  EXPECT_EQ(starting->progress, 0);
  EXPECT_EQ(starting->tag, "starting");
  EXPECT_EQ(starting->summary, "Starting");

  const auto warned = relay::bootstrapOfPhaseReply(
      readOne("250-status/bootstrap-phase=WARN BOOTSTRAP PROGRESS=5 TAG=conn SUMMARY=\"Connecting to a relay\" "
              "WARNING=\"Connection refused\" REASON=CONNECTREFUSED COUNT=12 RECOMMENDATION=warn\r\n250 OK\r\n",
              false));
  ASSERT_TRUE(warned);
  EXPECT_TRUE(warned->problem);
  EXPECT_EQ(warned->count, 12);

  EXPECT_FALSE(relay::bootstrapOfPhaseReply(readOne("552 Unrecognized key \"status/bootstrap-phase\"\r\n", false)));
  EXPECT_FALSE(relay::bootstrapOfPhaseReply(readOne("250-version=0.4.9.11\r\n250 OK\r\n", false)));
}

}  // namespace
