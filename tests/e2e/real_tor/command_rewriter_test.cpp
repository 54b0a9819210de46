// What the face passes on of a controller's commands: SETCONF's
// ClientTransportPlugin values naming an existing lyrebird.exe rewritten,
// every other byte as it came.
#include "tests/e2e/real_tor/command_rewriter.h"

#include <gtest/gtest.h>

#include "tests/e2e/real_tor/transport_host_fake.h"

namespace tor_face {
namespace {

// The absolute path as the program quotes it, each backslash doubled.
const std::string kQuotedLyrebird = "Z:\\\\app\\\\tor\\\\pluggable_transports\\\\lyrebird.exe";
const std::string kBridge = "Bridge=\"obfs4 127.0.0.1:5104 0123456789ABCDEF0123456789ABCDEF01234567 cert=abc+/d iat-mode=0\"";

struct CommandCase {
  const char* what;
  std::string line;
  std::string expected;
};

TEST(TorFaceCommands, PluginValuesOfSetconfAreRewrittenEverythingElseKept) {
  const CommandCase cases[] = {
      {"absolute path", "SETCONF ClientTransportPlugin=\"obfs4 exec " + kQuotedLyrebird + "\"",
       "SETCONF ClientTransportPlugin=\"obfs4 exec /bin/sh /face/pt-1.sh\""},
      {"relative path", "SETCONF ClientTransportPlugin=\"snowflake exec pluggable_transports\\\\lyrebird.exe\"",
       "SETCONF ClientTransportPlugin=\"snowflake exec /bin/sh /face/pt-2.sh\""},
      {"octal escapes and a quote escaped where no quote was needed",
       "SETCONF ClientTransportPlugin=\"obfs4 exec Z:\\\\app\\\\tor\\\\pluggable_transports\\\\\\154yrebird\\.exe\"",
       "SETCONF ClientTransportPlugin=\"obfs4 exec /bin/sh /face/pt-1.sh\""},
      {"any case", "setconf clienttransportplugin=\"obfs4 exec " + kQuotedLyrebird + "\"",
       "setconf clienttransportplugin=\"obfs4 exec /bin/sh /face/pt-1.sh\""},
      {"a plain value", "SETCONF ClientTransportPlugin=obfs4", "SETCONF ClientTransportPlugin=obfs4"},
      {"RESETCONF with a value", "RESETCONF ClientTransportPlugin=\"obfs4 exec " + kQuotedLyrebird + "\"",
       "RESETCONF ClientTransportPlugin=\"obfs4 exec /bin/sh /face/pt-1.sh\""},
      {"missing lyrebird.exe", "SETCONF ClientTransportPlugin=\"obfs4 exec C:\\\\gone\\\\lyrebird.exe\"",
       "SETCONF ClientTransportPlugin=\"obfs4 exec C:\\\\gone\\\\lyrebird.exe\""},
      {"other programs", "SETCONF ClientTransportPlugin=\"obfs4 exec /usr/bin/obfs4proxy\" ClientTransportPlugin=\"obfs4 "
                         "exec Z:\\\\app\\\\tor\\\\pluggable_transports\\\\obfs4proxy.exe\"",
       "SETCONF ClientTransportPlugin=\"obfs4 exec /usr/bin/obfs4proxy\" ClientTransportPlugin=\"obfs4 "
       "exec Z:\\\\app\\\\tor\\\\pluggable_transports\\\\obfs4proxy.exe\""},
      {"several values among others",
       "SETCONF UseBridges=1 ClientTransportPlugin=\"snowflake exec " + kQuotedLyrebird +
           "\" ClientTransportPlugin=\"meek_lite,obfs2,obfs3,obfs4,scramblesuit,webtunnel exec " + kQuotedLyrebird +
           "\" " + kBridge + " Bridge=\"snowflake 127.0.0.1:1 ABCD url=http://127.0.0.1:5999/\"",
       "SETCONF UseBridges=1 ClientTransportPlugin=\"snowflake exec /bin/sh /face/pt-2.sh\" "
       "ClientTransportPlugin=\"meek_lite,obfs2,obfs3,obfs4,scramblesuit,webtunnel exec /bin/sh /face/pt-3.sh\" " +
           kBridge + " Bridge=\"snowflake 127.0.0.1:1 ABCD url=http://127.0.0.1:5999/\""},
      {"another key holding such a value", "SETCONF Bridge=\"obfs4 exec " + kQuotedLyrebird + "\"",
       "SETCONF Bridge=\"obfs4 exec " + kQuotedLyrebird + "\""},
      {"a key without a value, doubled blanks", "SETCONF UseBridges=0  Bridge ClientTransportPlugin",
       "SETCONF UseBridges=0  Bridge ClientTransportPlugin"},
      {"a quote that does not end", "SETCONF ClientTransportPlugin=\"obfs4 exec " + kQuotedLyrebird,
       "SETCONF ClientTransportPlugin=\"obfs4 exec " + kQuotedLyrebird},
      {"GETCONF", "GETCONF ClientTransportPlugin UseBridges", "GETCONF ClientTransportPlugin UseBridges"},
      {"SETEVENTS", "SETEVENTS STATUS_CLIENT WARN NOTICE", "SETEVENTS STATUS_CLIENT WARN NOTICE"},
      {"another command naming it", "SETCONFX ClientTransportPlugin=\"obfs4 exec " + kQuotedLyrebird + "\"",
       "SETCONFX ClientTransportPlugin=\"obfs4 exec " + kQuotedLyrebird + "\""},
      {"the command alone", "SETCONF", "SETCONF"},
  };
  const FakeHost fake;
  fake.commands["Z:\\app\\tor\\pluggable_transports\\lyrebird.exe|obfs4"] = "/bin/sh /face/pt-1.sh";
  fake.commands["Z:\\app\\tor\\pluggable_transports\\lyrebird.exe|snowflake"] = "/bin/sh /face/pt-2.sh";
  for (const auto& c : cases) EXPECT_EQ(rewrite_command(c.line, fake.host), c.expected) << c.what;
}

TEST(TorFaceCommands, AQuotedResultEscapesBackslashesAndQuotes) {
  FakeHost fake;
  fake.host.linux_command = [](const std::string&, const std::string&) {
    return std::optional<std::string>("/bin/sh /a\\b\"c.sh");
  };
  EXPECT_EQ(rewrite_command("SETCONF ClientTransportPlugin=\"obfs4 exec " + kQuotedLyrebird + "\"", fake.host),
            "SETCONF ClientTransportPlugin=\"obfs4 exec /bin/sh /a\\\\b\\\"c.sh\"");
}

const std::string kSetconf = "SETCONF UseBridges=1 ClientTransportPlugin=\"obfs4 exec " + kQuotedLyrebird + "\"\r\n";
const std::string kRewritten = "SETCONF UseBridges=1 ClientTransportPlugin=\"obfs4 exec /bin/sh /face/pt-1.sh\"\r\n";

TEST(TorFaceCommands, ACommandSplitAcrossReadsGoesOnWholeOnceItsLineEnds) {
  const FakeHost fake;
  const std::string stream = "GETCONF UseBridges\r\n" + kSetconf + "SETEVENTS STATUS_CLIENT\n";
  const std::string expected = "GETCONF UseBridges\r\n" + kRewritten + "SETEVENTS STATUS_CLIENT\n";
  for (size_t chunk : {1u, 2u, 7u, 64u, 1000u}) {
    CommandRewriter rewriter(fake.host);
    std::string out;
    for (size_t at = 0; at < stream.size(); at += chunk) {
      const std::string got = rewriter.feed(stream.substr(at, chunk));
      // Nothing of a line goes before its end.
      if (!got.empty()) {
        EXPECT_EQ(got.back(), '\n') << chunk;
      }
      out += got;
    }
    EXPECT_EQ(out, expected) << "chunks of " << chunk;
  }
}

TEST(TorFaceCommands, TheDataOfAMultiLineCommandPassesUnread) {
  const FakeHost fake;
  CommandRewriter rewriter(fake.host);
  const std::string data = "+LOADCONF\r\nUseBridges 1\r\nSETCONF ClientTransportPlugin=\"obfs4 exec " +
                           kQuotedLyrebird + "\"\r\n.\r\n";
  EXPECT_EQ(rewriter.feed(data), data);
  // After the data's end, commands are read again.
  EXPECT_EQ(rewriter.feed(kSetconf), kRewritten);
}

}  // namespace
}  // namespace tor_face
