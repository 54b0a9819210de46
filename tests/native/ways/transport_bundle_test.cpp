/*
 * Tests readTransportBundle, which turns a pluggable-transport bundle's JSON and the folder it
 * sits in into an ordered list of bridge ways, each with its bridge lines, plus the plugin lines
 * to hand Tor. The first test pins the way order and the substitution of the folder for
 * ${pt_path}. The second walks inputs that drop single ways or reject the whole bundle. The later
 * tests cover way names and bundleFolder, which finds the bundle only beside a client inside the
 * program's folder. They also cover folderForTor, which chooses between the absolute folder and a
 * relative one for Tor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ways/transport_bundle.h"

namespace {

using relay::Way;

// Ends in a backslash and has no blank. Later cases show that a folder failing either rule makes
// the whole bundle unreadable.
constexpr const char* kFolder = "C:\\Users\\li\\quenvar\\tor\\pluggable_transports\\";

// The bundle's file as Tor's Windows build ships it (bridge lines shortened).
const std::string kToday = R"({
  "recommendedDefault": "obfs4",
  "pluggableTransports": {
    "lyrebird": "ClientTransportPlugin meek_lite,obfs2,obfs3,obfs4,scramblesuit,webtunnel exec ${pt_path}lyrebird.exe",
    "snowflake": "ClientTransportPlugin snowflake exec ${pt_path}lyrebird.exe",
    "conjure": "ClientTransportPlugin conjure exec ${pt_path}conjure-client.exe -registerURL https://registration.refraction.network/api"
  },
  "bridges": {
    "meek": ["meek_lite 192.0.2.20:80 url=https://meek.example/ front=www.example.com utls=HelloRandomizedALPN"],
    "obfs4": ["obfs4 192.0.2.30:443 D9A8 cert=abc/def+ghi iat-mode=0", "obfs4 192.0.2.31:80 E5F6 cert=xyz iat-mode=1"],
    "snowflake": ["snowflake 192.0.2.3:80 2B28 fingerprint=2B28 url=https:\/\/snowflake-broker.example\/ ice=stun:stun.example:3478"]
  }
})";

// Replaces every occurrence. Resuming the search after the inserted text stops a replacement that
// contains its own pattern from looping forever: turning each "\n" into "\r\n" would otherwise
// find the new "\n" again.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Reduces the bundle to its ways alone, so a whole order can be compared in one assertion.
std::vector<Way> waysOf(const relay::TransportBundle& bundle) {
  std::vector<Way> ways;
  for (const relay::BridgeWay& way : bundle.ways) ways.push_back(way.way);
  return ways;
}

TEST(TransportBundle, TodaysFileGivesTheWaysInOrderWithTheirPluginsFilledIn) {
  const auto bundle = relay::readTransportBundle(kToday, kFolder);
  ASSERT_TRUE(bundle);
  // The JSON lists meek, obfs4, snowflake and recommends obfs4, yet the ways always come out as
  // snowflake, obfs4, meek.
  EXPECT_EQ(waysOf(*bundle), (std::vector<Way>{Way::Snowflake, Way::Obfs4, Way::Meek}));
  // Each plugin loses its ClientTransportPlugin keyword, gets ${pt_path} replaced by the folder
  // verbatim, and keeps the JSON's order, conjure included, even though no way uses conjure.
  EXPECT_EQ(bundle->plugins,
            (std::vector<std::string>{
                "meek_lite,obfs2,obfs3,obfs4,scramblesuit,webtunnel exec "
                "C:\\Users\\li\\quenvar\\tor\\pluggable_transports\\lyrebird.exe",
                "snowflake exec C:\\Users\\li\\quenvar\\tor\\pluggable_transports\\lyrebird.exe",
                "conjure exec C:\\Users\\li\\quenvar\\tor\\pluggable_transports\\conjure-client.exe -registerURL "
                "https://registration.refraction.network/api"}));
  ASSERT_EQ(bundle->ways[0].bridges.size(), 1u);
  // JSON escapes such as "\/" are undone in the stored bridge text.
  EXPECT_EQ(bundle->ways[0].bridges[0].text,
            "snowflake 192.0.2.3:80 2B28 fingerprint=2B28 url=https://snowflake-broker.example/ "
            "ice=stun:stun.example:3478");
  EXPECT_EQ(bundle->ways[1].bridges.size(), 2u);
  // The program is the executable file name each way's plugin runs. Snowflake, obfs4 and meek all
  // run lyrebird.exe here.
  for (const relay::BridgeWay& way : bundle->ways) EXPECT_EQ(way.program, "lyrebird.exe");
}

TEST(TransportBundle, WhatCannotBeReadOrPassedLeavesOutTheWayOrTheWholeBundle) {
  // The padding field alone is kTransportConfigMax characters, so the whole file exceeds the limit
  // by the rest of its text.
  const std::string huge = replaced(kToday, "\"recommendedDefault\": \"obfs4\"",
                                    "\"padding\": \"" + std::string(relay::kTransportConfigMax, 'x') + "\"");
  struct Case {
    const char* what;
    std::string json;
    std::string folder;
    std::vector<Way> ways;  // empty: no bundle at all
  };
  // A fault inside one plugin or one bridge line drops only the ways it touches. The plugin moved
  // out of the folder carries meek_lite and obfs4, so only snowflake survives. A quote in obfs4's
  // second line drops obfs4 alone. A broken structure, a doubled byte-order mark, a folder with a
  // blank or without its final backslash, or an oversized file drops the whole bundle. A single
  // mark, CRLF line ends and ${pt_extension} are accepted.
  const Case cases[] = {
      {"the extension left for the program", replaced(kToday, "lyrebird.exe", "lyrebird${pt_extension}"), kFolder,
       {Way::Snowflake, Way::Obfs4, Way::Meek}},
      {"saved with a byte-order mark", "\xEF\xBB\xBF" + kToday, kFolder, {Way::Snowflake, Way::Obfs4, Way::Meek}},
      {"saved by Notepad: the mark and CRLF line ends", "\xEF\xBB\xBF" + replaced(kToday, "\n", "\r\n"), kFolder,
       {Way::Snowflake, Way::Obfs4, Way::Meek}},
      {"the mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF" + kToday, kFolder, {}},
      {"a folder Tor finds relatively", kToday, "pluggable_transports\\", {Way::Snowflake, Way::Obfs4, Way::Meek}},
      {"a folder with a blank", kToday, "C:\\Program Files\\tor\\pluggable_transports\\", {}},
      {"a folder without its final backslash", kToday, "C:\\tor\\pluggable_transports", {}},
      {"not JSON", "{\"bridges\": [", kFolder, {}},
      {"no object", "[]", kFolder, {}},
      {"empty", "", kFolder, {}},
      {"larger than any bundle's", huge, kFolder, {}},
      {"no plugins", replaced(kToday, "\"pluggableTransports\"", "\"transports\""), kFolder, {}},
      {"no bridges", replaced(kToday, "\"bridges\"", "\"bridge\""), kFolder, {}},
      {"plugins of a wrong type", replaced(kToday, "\"pluggableTransports\": {", "\"pluggableTransports\": [\"x\"], \"y\": {"),
       kFolder, {}},
      {"a bridge list of a wrong type", replaced(kToday, "\"snowflake\": [\"snowflake", "\"snowflake\": {\"a\": \"snowflake"),
       kFolder, {}},
      {"a plugin not run from the bundle's folder", replaced(kToday, "webtunnel exec ${pt_path}lyrebird.exe", "webtunnel exec C:\\\\lyrebird.exe"),
       kFolder, {Way::Snowflake}},
      {"a transport no plugin carries", replaced(kToday, "snowflake exec", "flake exec"), kFolder,
       {Way::Obfs4, Way::Meek}},
      {"a bridge line with a quote", replaced(kToday, "iat-mode=1", "iat-mode=\\\"1"), kFolder,
       {Way::Snowflake, Way::Meek}},
      {"a bridge line with a line break", replaced(kToday, "iat-mode=1", "iat-mode=1\\nUseBridges 0"), kFolder,
       {Way::Snowflake, Way::Meek}},
      {"bridges of two transports in one way", replaced(kToday, "\"obfs4 192.0.2.31", "\"meek_lite 192.0.2.31"),
       kFolder, {Way::Snowflake, Way::Meek}},
      {"an empty way", replaced(kToday, "\"meek\": [\"meek_lite 192.0.2.20:80 url=https://meek.example/ "
                                        "front=www.example.com utls=HelloRandomizedALPN\"]", "\"meek\": []"),
       kFolder, {Way::Snowflake, Way::Obfs4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bundle = relay::readTransportBundle(c.json, c.folder);
    // An empty expected list stands for "no bundle", so no case can expect a bundle with zero
    // ways.
    if (c.ways.empty()) {
      EXPECT_FALSE(bundle);
      continue;
    }
    ASSERT_TRUE(bundle);
    EXPECT_EQ(waysOf(*bundle), c.ways);
    // Every plugin that survives must have each ${...} expanded and must run from exactly the
    // folder the case gave.
    for (const std::string& plugin : bundle->plugins) {
      EXPECT_EQ(plugin.find("${"), std::string::npos) << plugin;
      EXPECT_NE(plugin.find(" exec " + c.folder), std::string::npos) << plugin;
    }
  }
}

// Each known way's name reads back to that way. A transport name with no way, such as webtunnel,
// and the empty name read as nothing.
TEST(TransportBundle, WayNamesReadBack) {
  for (Way way : {Way::Direct, Way::Snowflake, Way::Obfs4, Way::Meek}) {
    EXPECT_EQ(relay::wayOfName(relay::wayName(way)), way);
  }
  EXPECT_FALSE(relay::wayOfName("webtunnel"));
  EXPECT_FALSE(relay::wayOfName(""));
}

}  // namespace

namespace {

// The bundle folder is pluggable_transports beside the client, and only when the client sits in
// the program folder itself or in its tor subfolder. The comparison ignores case, but the result
// keeps the client's own spelling. A bare file name or a client elsewhere gives no folder.
TEST(TransportBundle, TheBundleIsOnlyTheOneBesideTheProgramsOwnClient) {
  const std::wstring program = L"C:\\Quenvar\\";
  struct Case {
    const wchar_t* client;
    std::optional<std::wstring> folder;
  };
  const Case cases[] = {
      {L"C:\\Quenvar\\tor.exe", L"C:\\Quenvar\\pluggable_transports\\"},
      {L"C:\\Quenvar\\tor\\tor.exe", L"C:\\Quenvar\\tor\\pluggable_transports\\"},
      {L"c:\\quenvar\\TOR\\tor.exe", L"c:\\quenvar\\TOR\\pluggable_transports\\"},
      {L"C:\\Windows\\tor.exe", std::nullopt},
      {L"C:\\Quenvar\\other\\tor.exe", std::nullopt},
      {L"tor.exe", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.client)));
    EXPECT_EQ(relay::bundleFolder(c.client, program), c.folder);
  }
}

// An ASCII absolute folder without blanks is passed to Tor as it is. A folder with a blank, a
// non-ASCII character or a tab falls back to the relative pluggable_transports\\, which Tor
// resolves itself.
TEST(TransportBundle, TorIsGivenTheFolderAsItIsOnlyWhereItCanSplitThePluginLineRight) {
  EXPECT_EQ(relay::folderForTor(L"C:\\Quenvar\\tor\\pluggable_transports\\"),
            "C:\\Quenvar\\tor\\pluggable_transports\\");
  for (const wchar_t* folder : {L"C:\\Program Files\\Quenvar\\tor\\pluggable_transports\\",
                                L"C:\\代理\\tor\\pluggable_transports\\", L"C:\\a\tb\\pluggable_transports\\"}) {
    EXPECT_EQ(relay::folderForTor(folder), "pluggable_transports\\");
  }
}

}  // namespace
