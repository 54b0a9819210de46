#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/tor_control_reply.h"

namespace {

using relay::ControlReply;
using relay::ReplyReader;

// What Tor 0.4.9 answers to PROTOCOLINFO 1, then an event, as measured.
const std::string kProtocolInfo =
    "250-PROTOCOLINFO 1\r\n"
    "250-AUTH METHODS=COOKIE,SAFECOOKIE COOKIEFILE=\"C:\\\\Quenvar\\\\control_auth_cookie\"\r\n"
    "250-VERSION Tor=\"0.4.9.11\"\r\n"
    "250 OK\r\n";
const std::string kEvent = "650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=5 TAG=conn SUMMARY=\"Connecting to a relay\"\r\n";

std::vector<std::string> texts(const ControlReply& reply) {
  std::vector<std::string> out;
  for (const auto& line : reply.lines) out.push_back(line.text);
  return out;
}

void expectProtocolInfo(const ControlReply& reply) {
  EXPECT_EQ(reply.status, 250);
  EXPECT_TRUE(reply.ok());
  EXPECT_EQ(texts(reply),
            (std::vector<std::string>{"PROTOCOLINFO 1",
                                      "AUTH METHODS=COOKIE,SAFECOOKIE COOKIEFILE=\"C:\\\\Quenvar\\\\control_auth_cookie\"",
                                      "VERSION Tor=\"0.4.9.11\"", "OK"}));
  EXPECT_EQ(reply.text(), "PROTOCOLINFO 1");
}

TEST(ReplyReader, AReplyComesWholeHoweverTheBytesAreCut) {
  const std::string bytes = kProtocolInfo + kEvent;
  for (std::size_t chunk : {bytes.size(), std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64}}) {
    SCOPED_TRACE(chunk);
    ReplyReader reader;
    std::vector<ControlReply> replies;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
      ASSERT_TRUE(reader.feed(std::string_view(bytes).substr(at, chunk)));
      // Nothing is handed over before its end line has come.
      for (auto& reply : reader.takeReplies()) replies.push_back(std::move(reply));
      if (at + chunk < kProtocolInfo.size()) {
        EXPECT_TRUE(replies.empty());
      }
    }
    ASSERT_EQ(replies.size(), 1u);
    expectProtocolInfo(replies[0]);
    const auto events = reader.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text(),
              "STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=5 TAG=conn SUMMARY=\"Connecting to a relay\"");
    EXPECT_TRUE(reader.takeReplies().empty()) << "each reply is handed over once";
  }
}

TEST(ReplyReader, LoneLineFeedsEndLinesToo) {
  std::string bytes;
  for (char c : kProtocolInfo) {
    if (c != '\r') bytes += c;
  }
  ReplyReader reader;
  ASSERT_TRUE(reader.feed(bytes));
  const auto replies = reader.takeReplies();
  ASSERT_EQ(replies.size(), 1u);
  expectProtocolInfo(replies[0]);
}

TEST(ReplyReader, EventsAreKeptApartFromCommandReplies) {
  ReplyReader reader;
  ASSERT_TRUE(reader.feed(kEvent + "250 OK\r\n" + kEvent + "552 Unrecognized key \"x\"\r\n"));
  const auto replies = reader.takeReplies();
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].status, 250);
  EXPECT_EQ(replies[1].status, 552);
  EXPECT_FALSE(replies[1].ok());
  EXPECT_EQ(replies[1].text(), "Unrecognized key \"x\"");
  EXPECT_EQ(reader.takeEvents().size(), 2u);
}

TEST(ReplyReader, DataLinesAreDotUnstuffedUpToTheLoneDot) {
  ReplyReader reader;
  ASSERT_TRUE(reader.feed("250+config-text=\r\nSocksPort 9050\r\n..hidden\r\n\r\n.\r\n250-version=0.4.9.11\r\n"
                          "250 OK\r\n"));
  const auto replies = reader.takeReplies();
  ASSERT_EQ(replies.size(), 1u);
  const auto& lines = replies[0].lines;
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "config-text=");
  EXPECT_TRUE(lines[0].hasData);
  EXPECT_EQ(lines[0].data, "SocksPort 9050\n.hidden\n\n");
  EXPECT_FALSE(lines[1].hasData);
  EXPECT_EQ(lines[1].text, "version=0.4.9.11");
  EXPECT_EQ(lines[2].text, "OK");
}

TEST(ReplyReader, AStatusLineThatDoesNotReadBreaksTheConnection) {
  const char* cases[] = {
      "25 OK\r\n",       // two digits
      "2x0 OK\r\n",      // not a number
      "250\r\n",         // no separator
      "250*OK\r\n",      // a separator that is none of - + space
      "OK\r\n",          // no status at all
      "\r\n",            // an empty line
      "250-a\r\n251 b\r\n",  // one reply, two statuses
      "250-a\r\n650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=5 TAG=conn\r\n",  // an event inside a reply
  };
  for (const char* bytes : cases) {
    SCOPED_TRACE(bytes);
    ReplyReader reader;
    EXPECT_FALSE(reader.feed(bytes));
    EXPECT_TRUE(reader.broken());
    EXPECT_FALSE(reader.feed("250 OK\r\n")) << "a broken reader stays broken";
    EXPECT_TRUE(reader.takeReplies().empty());
  }
}

// Tor formats a log message in a buffer of 10240 bytes, time stamp and
// severity included, and marks one cut there (src/lib/log/log.c); a log
// event is "650 SEVERITY <message>". The messages here are as long as that
// whole buffer: longer than Tor can send.
constexpr std::size_t kTorLogBuffer = 10240;

std::string logMessage(const std::string& start, const std::string& end) {
  return start + std::string(kTorLogBuffer - start.size() - end.size(), 'x') + end;
}

TEST(ReplyReader, TheLongestLogEventsTorSendsAreTakenWhole) {
  const struct {
    const char* what;
    std::string line;
  } cases[] = {
      {"a warning cut at Tor's buffer", "WARN " + logMessage("Proxy Client: unable to connect ", "[...truncated]")},
      {"a transport's notice", "NOTICE " + logMessage("Managed proxy \"pluggable_transports\\lyrebird.exe\": ", ".")},
      {"an error before Tor exits", "ERR " + logMessage("", "")},
  };
  for (const auto& c : cases) {
    const std::string bytes = "650 " + c.line + "\r\n250 OK\r\n";
    for (std::size_t chunk : {bytes.size(), std::size_t{1}, std::size_t{4096}}) {
      SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
      ReplyReader reader;
      for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        ASSERT_TRUE(reader.feed(std::string_view(bytes).substr(at, chunk)));
      }
      const auto events = reader.takeEvents();
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].text(), c.line);
      EXPECT_EQ(reader.takeReplies().size(), 1u) << "the channel goes on after it";
    }
  }
}

TEST(ReplyReader, ALineTooLongBreaksTheConnectionEvenBeforeItEnds) {
  const std::string longest = "250 " + std::string(relay::kReplyLineMax - 4, 'a');
  ReplyReader fits;
  ASSERT_TRUE(fits.feed(longest + "\r\n"));
  EXPECT_EQ(fits.takeReplies().size(), 1u);

  ReplyReader tooLong;
  EXPECT_FALSE(tooLong.feed(longest + "a\r\n"));
  ReplyReader endless;
  bool ok = true;
  for (int i = 0; i < 100 && ok; ++i) ok = endless.feed("250-" + std::string(1000, 'a'));
  EXPECT_FALSE(ok) << "a line without end is refused as it grows";
  ReplyReader longData;
  EXPECT_FALSE(longData.feed("250+x=\r\n" + std::string(relay::kReplyLineMax + 1, 'd') + "\r\n"));
}

TEST(ReplyReader, AReplyTooBigBreaksTheConnection) {
  ReplyReader reader;
  const std::string line = "250-" + std::string(1000, 'a') + "\r\n";
  bool ok = true;
  for (std::size_t i = 0; i * line.size() <= relay::kReplyMax + line.size() && ok; ++i) ok = reader.feed(line);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(reader.takeReplies().empty());
}

}  // namespace
