#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "switch/torrc_refusal.h"

namespace {

using Words = std::vector<std::wstring>;

// Tor 0.4.9's output of `tor -f torrc --verify-config` for a torrc with
// UseBridges 1 and no Bridge line, as Tor for Windows prints it.
const std::string kNoBridge =
    "Jan 01 12:00:00.000 [notice] Tor 0.4.9.11 running on Windows 7 with Libevent 2.1.12-stable, OpenSSL 3.0.20, "
    "Zlib 1.2.13, Liblzma N/A, Libzstd N/A and Unknown N/A as libc.\r\n"
    "Jan 01 12:00:00.000 [notice] Tor can't help you if you use it wrong! Learn how to be safe at "
    "https://support.torproject.org/faq/staying-anonymous/\r\n"
    "Jan 01 12:00:00.000 [notice] Read configuration file \"C:\\Quenvar\\torrc\".\r\n"
    "Jan 01 12:00:00.000 [warn] Failed to parse/validate config: If you set UseBridges, you must specify at least "
    "one bridge.\r\n"
    "Jan 01 12:00:00.000 [err] Reading config failed--see warnings above.\r\n";
const std::wstring kNoBridgeWords =
    L"Failed to parse/validate config: If you set UseBridges, you must specify at least one bridge.";
const std::wstring kSeeAbove = L"Reading config failed--see warnings above.";

TEST(TorrcRefusal, TorsWarningsAndErrorsAreItsWordsOfTheRefusal) {
  const struct {
    const char* what;
    std::string output;
    Words words;
  } cases[] = {
      {"UseBridges without a bridge", kNoBridge, {kNoBridgeWords, kSeeAbove}},
      {"line feeds alone, no end at the last line",
       "Jan 01 12:00:00.000 [warn] Unknown option 'UseBridge'.  Failing.\n"
       "Jan 01 12:00:00.000 [err] Reading config failed--see warnings above.",
       {L"Unknown option 'UseBridge'.  Failing.", kSeeAbove}},
      {"a valid configuration", "Jan 01 12:00:00.000 [notice] Read configuration file.\r\nConfiguration was valid\r\n",
       {}},
      {"nothing printed", "", {}},
      {"the same warning twice", "a [warn] x\na [warn] x\na [warn] y\n", {L"x", L"y"}},
      {"a severity only inside a message", "Jan 01 12:00:00.000 [notice] Read \"C:\\[warn] \\torrc\".\n", {}},
      {"an empty warning", "Jan 01 12:00:00.000 [warn] \n", {}},
      {"bytes that are not printable", "a [warn] Unknown option '\xe4\xbd\xa0\x01'.\n", {L"Unknown option '" + std::wstring(4, L'?') + L"'."}},
      {"more lines than a box takes", std::string("a [warn] 1\na [warn] 2\na [warn] 3\na [warn] 4\na [warn] 5\n") +
                                          "a [warn] 6\na [err] 7\n",
       {L"1", L"2", L"3", L"4", L"5", L"6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(relay::torComplaints(c.output), c.words);
  }
  const std::wstring longest = relay::torComplaints("a [warn] " + std::string(5000, 'x')).at(0);
  EXPECT_LT(longest.size(), 1000u) << "a line is cut to what a box takes";
}

TEST(TorrcRefusal, OnlyACheckThatEndedRefusingTheUsersTorrcIsARefusal) {
  const std::wstring torrc = L"C:\\Quenvar\\torrc";
  const struct {
    const char* what;
    relay::ConfigCheck check;
    bool refusal;
  } cases[] = {
      {"refused", {torrc, true, 1, kNoBridge}, true},
      {"no torrc: nothing of the user's to name", {L"", true, 1, kNoBridge}, false},
      {"did not end by itself", {torrc, false, 0, kNoBridge}, false},
      {"found valid", {torrc, true, 0, kNoBridge}, false},
      {"refused without a word", {torrc, true, 1, "Jan 01 12:00:00.000 [notice] Tor 0.4.9.11\r\n"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<relay::TorrcRefusal> refusal = relay::torrcRefusal(c.check);
    ASSERT_EQ(refusal.has_value(), c.refusal);
    if (refusal) {
      EXPECT_EQ(refusal->torrc, torrc);
      EXPECT_EQ(refusal->complaints, (Words{kNoBridgeWords, kSeeAbove}));
    }
  }
}

}  // namespace
