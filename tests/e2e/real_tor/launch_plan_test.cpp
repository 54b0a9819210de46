// How the real tor's face rewrites its command line and torrc for the Linux
// tor: paths, the torrc's copy, and the control port it holds the client by.
#include "tests/e2e/real_tor/launch_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tor_face {
namespace {

// Knows only drives c and z: c's folder ends in '/', which linux_path strips, and z maps to the
// root, so "Z:\w" becomes "/w".
const DriveRoot kRoots = [](wchar_t drive) -> std::optional<std::wstring> {
  if (drive == L'c') return L"/prefix/dosdevices/c:/";
  if (drive == L'z') return L"/";
  return std::nullopt;
};

// One case: its label, shown when it fails, the input, and the result expected.
struct Translation {
  const wchar_t* what;
  const wchar_t* given;
  const wchar_t* expected;
};

TEST(TorFacePaths, OneWindowsPathBecomesItsLinuxPath) {
  const Translation cases[] = {
      {L"drive C", L"C:\\users\\root\\torrc", L"/prefix/dosdevices/c:/users/root/torrc"},
      {L"drive Z is the root", L"Z:\\work\\app\\tor-data", L"/work/app/tor-data"},
      {L"lower case drive, forward slashes", L"z:/work/app", L"/work/app"},
      {L"doubled separators of a quoted torrc value", L"Z:\\\\work\\\\app", L"/work/app"},
      {L"drive the prefix lacks", L"Q:\\x\\y", L"Q:\\x\\y"},
      {L"no path", L"127.0.0.1:9050", L"127.0.0.1:9050"},
      {L"relative path", L"data\\tor", L"data\\tor"},
  };
  // Each case's label goes with its failure, so a failing case is named among the others.
  for (const auto& c : cases) EXPECT_EQ(linux_path(c.given, kRoots), c.expected) << c.what;
}

// An unquoted path ends at the next blank, so '\r' ends "Z:\dev\null" and the CRLF stays; a quoted
// path runs to its quote, keeping "a b".
TEST(TorFacePaths, EveryPathInATorrcIsTranslatedAndNothingElse) {
  const Translation cases[] = {
      {L"option value", L"DataDirectory Z:\\w\\data", L"DataDirectory /w/data"},
      {L"path inside a value", L"Log notice file Z:\\w\\notice.log", L"Log notice file /w/notice.log"},
      {L"quoted path with a space", L"CookieAuthFile \"C:\\a b\\cookie\"",
       L"CookieAuthFile \"/prefix/dosdevices/c:/a b/cookie\""},
      {L"after an equals sign", L"--opt=Z:\\w\\x", L"--opt=/w/x"},
      {L"addresses stay", L"SocksPort 127.0.0.1:9050", L"SocksPort 127.0.0.1:9050"},
      {L"a drive-like run inside a word stays", L"abcZ:\\x", L"abcZ:\\x"},
      {L"several lines, CRLF kept", L"GeoIPFile Z:\\dev\\null\r\nDataDirectory C:\\d\r\n",
       L"GeoIPFile /dev/null\r\nDataDirectory /prefix/dosdevices/c:/d\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(translate_paths(c.given, kRoots), c.expected) << c.what;
}

// The two ControlPort entries differ in case and dashes, and the later "auto" wins over "9051".
TEST(TorFaceOptions, NamesMatchInAnyCaseWithOrWithoutDashesAndTheLastCounts) {
  const std::vector<std::wstring> args = {L"controlport", L"9051", L"--ControlPort", L"auto", L"-f", L"C:\\t",
                                          L"SocksPort", L"127.0.0.1:9050"};
  EXPECT_EQ(option_value(args, L"ControlPort"), L"auto");
  EXPECT_EQ(option_value(args, L"-f"), L"C:\\t");
  EXPECT_EQ(option_value(args, L"socksport"), L"127.0.0.1:9050");
  EXPECT_EQ(option_value(args, L"CookieAuthFile"), std::nullopt);
  // A trailing name without its value names nothing.
  EXPECT_EQ(option_value({L"ControlPort"}, L"ControlPort"), std::nullopt);
}

// All on drive Z:, so in the Linux arguments they read "/app/tor-face/7/...".
const OwnFiles kOwn{L"Z:\\app\\tor-face\\7\\control-port", L"Z:\\app\\tor-face\\7\\cookie",
                    L"Z:\\app\\tor-face\\7\\torrc"};

// Counts arguments equal to arg exactly, not by option name.
size_t count(const std::vector<std::wstring>& args, const std::wstring& arg) {
  return static_cast<size_t>(std::count(args.begin(), args.end(), arg));
}

TEST(TorFacePlan, NoArgumentsTakeTheTorrcBesideAndAControlPortOfItsOwn) {
  const LaunchPlan plan = plan_launch({}, L"Z:\\app\\torrc", kOwn, kRoots);
  // -f comes first because it is inserted before everything; the rest follow in the order
  // plan_launch appends them.
  const std::vector<std::wstring> expected = {
      L"-f", L"/app/tor-face/7/torrc", L"ControlPort", L"auto", L"ControlPortWriteToFile",
      L"/app/tor-face/7/control-port", L"CookieAuthFile", L"/app/tor-face/7/cookie", L"CookieAuthentication", L"1"};
  EXPECT_EQ(plan.args, expected);
  EXPECT_EQ(plan.torrc, L"Z:\\app\\torrc");
  EXPECT_EQ(plan.port_file, kOwn.port_file);
  EXPECT_EQ(plan.cookie_file, kOwn.cookie_file);
}

// With no torrc given or found, nothing adds -f, but the control port is still added, once.
TEST(TorFacePlan, WithoutATorrcThereIsNoTorrcSwitch) {
  const LaunchPlan plan = plan_launch({}, std::nullopt, kOwn, kRoots);
  EXPECT_EQ(plan.torrc, std::nullopt);
  EXPECT_EQ(count(plan.args, L"-f"), 0u);
  EXPECT_EQ(count(plan.args, L"ControlPort"), 1u);
}

// Nothing is appended here: ControlPort, CookieAuthFile and CookieAuthentication 1 were all given,
// and -f and ControlPortWriteToFile only have their values replaced.
TEST(TorFacePlan, TheProgramsOwnControlPortCookieAndTorrcAreUsed) {
  const std::vector<std::wstring> given = {
      L"-f", L"C:\\q\\torrc", L"ControlPort", L"auto", L"ControlPortWriteToFile", L"C:\\q\\port",
      L"CookieAuthentication", L"1", L"CookieAuthFile", L"C:\\q\\cookie", L"SocksPort", L"127.0.0.1:9050"};
  const LaunchPlan plan = plan_launch(given, L"Z:\\app\\torrc", kOwn, kRoots);
  // Tor writes its port for the face, which writes its relay's port where the program asked.
  const std::vector<std::wstring> expected = {
      L"-f", L"/app/tor-face/7/torrc", L"ControlPort", L"auto", L"ControlPortWriteToFile",
      L"/app/tor-face/7/control-port", L"CookieAuthentication", L"1", L"CookieAuthFile",
      L"/prefix/dosdevices/c:/q/cookie", L"SocksPort", L"127.0.0.1:9050"};
  EXPECT_EQ(plan.args, expected);
  // The face reads what tor writes through the Windows paths.
  EXPECT_EQ(plan.torrc, L"C:\\q\\torrc");
  EXPECT_EQ(plan.port_file, kOwn.port_file);
  EXPECT_EQ(plan.program_port_file, L"C:\\q\\port");
  EXPECT_EQ(plan.cookie_file, L"C:\\q\\cookie");
}

// The face's own paths hold a blank: as whole arguments they go through linux_path and stay one
// path, while the Log value goes through translate_paths, so only its part after the blank
// changes.
TEST(TorFacePlan, AnArgumentThatIsAPathWithBlanksIsOnePath) {
  const OwnFiles own{L"Z:\\my app\\tor-face\\7\\control-port", L"Z:\\my app\\tor-face\\7\\cookie",
                     L"Z:\\my app\\tor-face\\7\\torrc"};
  const LaunchPlan plan = plan_launch({L"ControlPortWriteToFile", L"C:\\a b\\port", L"Log", L"notice file C:\\q\\n.log"},
                                      L"Z:\\my app\\torrc", own, kRoots);
  EXPECT_EQ(option_value(plan.args, L"-f"), L"/my app/tor-face/7/torrc");
  EXPECT_EQ(option_value(plan.args, L"ControlPortWriteToFile"), L"/my app/tor-face/7/control-port");
  EXPECT_EQ(option_value(plan.args, L"CookieAuthFile"), L"/my app/tor-face/7/cookie");
  EXPECT_EQ(option_value(plan.args, L"Log"), L"notice file /prefix/dosdevices/c:/q/n.log");
}

// With no ControlPortWriteToFile given, the face's own file is appended for tor and nothing is
// recorded for the program.
TEST(TorFacePlan, WithoutTheProgramsPortFileTheFaceWritesNone) {
  const LaunchPlan plan = plan_launch({L"ControlPort", L"auto"}, std::nullopt, kOwn, kRoots);
  EXPECT_EQ(plan.program_port_file, std::nullopt);
  EXPECT_EQ(option_value(plan.args, L"ControlPortWriteToFile"), L"/app/tor-face/7/control-port");
}

// The rewrite answers only values naming lyrebird.exe. The meek value, found through
// "--clienttransportplugin" in another case, is kept and only path-translated, and "SocksPort
// lyrebird.exe" is not a plugin option at all.
TEST(TorFacePlan, PluginValuesGivenAreRewrittenBeforeTheirPathsAreTranslated) {
  const PluginRewrite plugins = [](const std::wstring& value) -> std::optional<std::wstring> {
    if (value.find(L"lyrebird.exe") == std::wstring::npos) return std::nullopt;
    return L"obfs4 exec /bin/sh /face/pt-1.sh";
  };
  const std::vector<std::wstring> given = {
      L"ClientTransportPlugin", L"obfs4 exec C:\\q\\lyrebird.exe", L"--clienttransportplugin",
      L"meek_lite exec C:\\q\\meek.exe", L"SocksPort", L"lyrebird.exe"};
  const LaunchPlan plan = plan_launch(given, std::nullopt, kOwn, kRoots, plugins);
  // Only the first six, since plan_launch appends its control port options after them.
  const std::vector<std::wstring> head(plan.args.begin(), plan.args.begin() + 6);
  const std::vector<std::wstring> expected = {
      L"ClientTransportPlugin", L"obfs4 exec /bin/sh /face/pt-1.sh", L"--clienttransportplugin",
      L"meek_lite exec /prefix/dosdevices/c:/q/meek.exe", L"SocksPort", L"lyrebird.exe"};
  EXPECT_EQ(head, expected);
  // Without a rewrite the value's path is only translated.
  EXPECT_EQ(plan_launch(given, std::nullopt, kOwn, kRoots).args[1], L"obfs4 exec /prefix/dosdevices/c:/q/lyrebird.exe");
}

// ControlPort is not added again beside a fixed port, but tor still gets the face's port file,
// since the face reads the port from it.
TEST(TorFacePlan, AFixedControlPortGetsAPortFileToReadItFrom) {
  const LaunchPlan plan = plan_launch({L"ControlPort", L"9051"}, std::nullopt, kOwn, kRoots);
  EXPECT_EQ(count(plan.args, L"ControlPort"), 1u);
  EXPECT_EQ(option_value(plan.args, L"ControlPort"), L"9051");
  EXPECT_EQ(option_value(plan.args, L"ControlPortWriteToFile"), L"/app/tor-face/7/control-port");
  EXPECT_EQ(plan.port_file, kOwn.port_file);
}

// The name and its value both leave the arguments; without the option, owner stays empty.
TEST(TorFacePlan, AWindowsOwnerIsTheFacesToWatchNotTors) {
  const LaunchPlan plan = plan_launch({L"SocksPort", L"9150", L"__OwningControllerProcess", L"4242"}, std::nullopt,
                                      kOwn, kRoots);
  EXPECT_EQ(plan.owner, 4242ul);
  EXPECT_EQ(count(plan.args, L"__OwningControllerProcess"), 0u);
  EXPECT_EQ(count(plan.args, L"4242"), 0u);
  EXPECT_EQ(option_value(plan.args, L"SocksPort"), L"9150");
  EXPECT_EQ(plan_launch({}, std::nullopt, kOwn, kRoots).owner, std::nullopt);
}

}  // namespace
}  // namespace tor_face
