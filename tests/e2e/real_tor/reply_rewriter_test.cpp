// What the face passes on of the client's replies and events: at once, but
// for PROTOCOLINFO's cookie file, named as Windows names it.
#include "tests/e2e/real_tor/reply_rewriter.h"

#include <gtest/gtest.h>

namespace tor_face {
namespace {

const WindowsPathOf kWindows = [](const std::string& path) -> std::optional<std::string> {
  if (path.rfind("/work/", 0) != 0) return std::nullopt;
  std::string out = "Z:" + path;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
};

TEST(TorFaceReplies, TheCookieFileOfTheAuthLineIsAWindowsPath) {
  const struct {
    const char* what;
    const char* line;
    const char* expected;
  } cases[] = {
      {"quoted, backslashes doubled", "250-AUTH METHODS=COOKIE,SAFECOOKIE COOKIEFILE=\"/work/q/cookie\"",
       "250-AUTH METHODS=COOKIE,SAFECOOKIE COOKIEFILE=\"Z:\\\\work\\\\q\\\\cookie\""},
      {"escapes read", "250-AUTH METHODS=COOKIE COOKIEFILE=\"/work/a\\\"b\" X=1",
       "250-AUTH METHODS=COOKIE COOKIEFILE=\"Z:\\\\work\\\\a\\\"b\" X=1"},
      {"a path without a Windows name", "250-AUTH METHODS=COOKIE COOKIEFILE=\"/elsewhere/cookie\"",
       "250-AUTH METHODS=COOKIE COOKIEFILE=\"/elsewhere/cookie\""},
      {"no cookie file", "250-AUTH METHODS=NULL", "250-AUTH METHODS=NULL"},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite_auth_line(c.line, kWindows), c.expected) << c.what;
}

TEST(TorFaceReplies, EventsAndRepliesGoOnAtOnceWithoutWaitingForTheirLineEnd) {
  ReplyRewriter rewriter(kWindows);
  const std::string parts[] = {"650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=5", " TAG=conn\r\n",
                               "650 WARN Managed proxy", " \"/bin/sh\" terminated\r\n250 UseBridges=1\r\n",
                               "250 OK\r", "\n"};
  for (const auto& part : parts) EXPECT_EQ(rewriter.feed(part), part);
  // Only what may still become the AUTH line waits, and only for its next byte.
  EXPECT_EQ(rewriter.feed("25"), "");
  EXPECT_EQ(rewriter.feed("0 OK\r\n"), "250 OK\r\n");
}

TEST(TorFaceReplies, TheAuthLineSplitAcrossReadsIsRewrittenWhole) {
  const std::string reply =
      "250-PROTOCOLINFO 1\r\n250-AUTH METHODS=COOKIE,SAFECOOKIE COOKIEFILE=\"/work/q/cookie\"\r\n"
      "250-VERSION Tor=\"0.4.9.11\"\r\n250 OK\r\n650 NOTICE x\r\n";
  const std::string expected =
      "250-PROTOCOLINFO 1\r\n250-AUTH METHODS=COOKIE,SAFECOOKIE COOKIEFILE=\"Z:\\\\work\\\\q\\\\cookie\"\r\n"
      "250-VERSION Tor=\"0.4.9.11\"\r\n250 OK\r\n650 NOTICE x\r\n";
  for (size_t chunk : {1u, 3u, 9u, 1000u}) {
    ReplyRewriter rewriter(kWindows);
    std::string out;
    for (size_t at = 0; at < reply.size(); at += chunk) out += rewriter.feed(reply.substr(at, chunk));
    EXPECT_EQ(out, expected) << "chunks of " << chunk;
  }
}

}  // namespace
}  // namespace tor_face
