// Which transport programs the face turns into Linux ones, in a
// ClientTransportPlugin value and a torrc, and what its script runs.
#include "tests/e2e/real_tor/transport_plugin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/e2e/real_tor/transport_host_fake.h"

namespace tor_face {
namespace {

struct PathCase {
  const char* what;
  const char* program;
  std::optional<std::string> expected;
};

TEST(TorFaceTransports, LyrebirdIsFoundByNameAbsoluteOrFromTheWorkingFolder) {
  const std::string folder = "Z:\\app\\tor";
  const PathCase cases[] = {
      {"absolute", "C:\\q\\tor\\pluggable_transports\\lyrebird.exe", "C:\\q\\tor\\pluggable_transports\\lyrebird.exe"},
      {"relative", "pluggable_transports\\lyrebird.exe", "Z:\\app\\tor\\pluggable_transports\\lyrebird.exe"},
      {"bare name", "lyrebird.exe", "Z:\\app\\tor\\lyrebird.exe"},
      {"forward slashes", "pluggable_transports/lyrebird.exe", "Z:\\app\\tor\\pluggable_transports/lyrebird.exe"},
      {"any case", "C:\\PT\\LyreBird.EXE", "C:\\PT\\LyreBird.EXE"},
      {"root of the working drive", "\\pt\\lyrebird.exe", "Z:\\pt\\lyrebird.exe"},
      {"network share", "\\\\host\\pt\\lyrebird.exe", "\\\\host\\pt\\lyrebird.exe"},
      {"Linux path", "/opt/lyrebird.exe", std::nullopt},
      {"other program", "C:\\pt\\obfs4proxy.exe", std::nullopt},
      {"name only ending the same", "C:\\pt\\my-lyrebird.exe", std::nullopt},
      {"longer name", "C:\\pt\\lyrebird.exe.bak", std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(lyrebird_path(c.program, folder), c.expected) << c.what;
  EXPECT_EQ(lyrebird_path("lyrebird.exe", "Z:\\app\\tor\\"), "Z:\\app\\tor\\lyrebird.exe") << "trailing separator";
}

struct ValueCase {
  const char* what;
  std::string value;
  std::optional<std::string> expected;
};

TEST(TorFaceTransports, APluginValueNamingAnExistingLyrebirdRunsTheLinuxCommand) {
  const FakeHost fake;
  const ValueCase cases[] = {
      {"the bundle's line", "meek_lite,obfs2,obfs3,obfs4,scramblesuit,webtunnel exec " + std::string(kLyrebirdAt),
       "meek_lite,obfs2,obfs3,obfs4,scramblesuit,webtunnel exec /bin/sh /face/pt-1.sh"},
      {"snowflake, relative", "snowflake exec pluggable_transports\\lyrebird.exe", "snowflake exec /bin/sh /face/pt-2.sh"},
      {"arguments kept", "obfs4 exec " + std::string(kLyrebirdAt) + " -enableLogging -logLevel DEBUG",
       "obfs4 exec /bin/sh /face/pt-3.sh -enableLogging -logLevel DEBUG"},
      {"extra blanks", "  obfs4\texec   " + std::string(kLyrebirdAt) + " ", "obfs4 exec /bin/sh /face/pt-3.sh"},
      {"missing lyrebird.exe", "obfs4 exec C:\\gone\\lyrebird.exe", std::nullopt},
      {"a Linux program", "obfs4 exec /usr/bin/obfs4proxy", std::nullopt},
      {"another Windows program", "obfs4 exec Z:\\app\\tor\\pluggable_transports\\obfs4proxy.exe", std::nullopt},
      {"a SOCKS proxy, no exec", "obfs4 socks5 127.0.0.1:1080", std::nullopt},
      {"exec without a program", "obfs4 exec", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite_plugin_value(c.value, fake.host), c.expected) << c.what;
  // Each line's transports get a command of their own: tor runs lines with
  // the same command as one process, given every transport of them.
  EXPECT_EQ(fake.commands.size(), 3u);
}

TEST(TorFaceTransports, NoCommandForTheLyrebirdLeavesTheValue) {
  FakeHost fake;
  fake.host.linux_command = [](const std::string&, const std::string&) { return std::nullopt; };
  EXPECT_EQ(rewrite_plugin_value("obfs4 exec " + std::string(kLyrebirdAt), fake.host), std::nullopt);
}

TEST(TorFaceTransports, ATorrcsPluginLinesAreRewrittenAndNothingElse) {
  const FakeHost fake;
  const std::string lyrebird = kLyrebirdAt;
  const ValueCase cases[] = {
      {"CRLF lines, others untouched",
       "SocksPort 9050\r\nClientTransportPlugin obfs4 exec " + lyrebird + "\r\nUseBridges 1\r\n",
       "SocksPort 9050\r\nClientTransportPlugin obfs4 exec /bin/sh /face/pt-1.sh\r\nUseBridges 1\r\n"},
      {"any case, indented, last line without its end", "  clienttransportplugin snowflake exec " + lyrebird,
       "  clienttransportplugin snowflake exec /bin/sh /face/pt-2.sh"},
      {"quoted value with escapes",
       "ClientTransportPlugin \"obfs4 exec Z:\\\\app\\\\tor\\\\pluggable_transports\\\\lyrebird.exe\"\n",
       "ClientTransportPlugin obfs4 exec /bin/sh /face/pt-1.sh\n"},
      {"missing lyrebird.exe", "ClientTransportPlugin obfs4 exec C:\\gone\\lyrebird.exe\n",
       "ClientTransportPlugin obfs4 exec C:\\gone\\lyrebird.exe\n"},
      {"a comment", "# ClientTransportPlugin obfs4 exec " + lyrebird + "\n",
       "# ClientTransportPlugin obfs4 exec " + lyrebird + "\n"},
      {"another option naming it", "Bridge obfs4 exec " + lyrebird + "\n", "Bridge obfs4 exec " + lyrebird + "\n"},
      {"empty lines kept", "\n\r\n\n", "\n\r\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite_torrc_plugins(c.value, fake.host), *c.expected) << c.what;
}

// The script, run by /bin/sh with stand-ins for the Linux transports that
// say who they are and what they were given.
class TorFaceLyrebirdScript : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/tor-face-script-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    programs_.obfs4proxy = stand_in("obfs4proxy");
    programs_.snowflake_client = stand_in("snowflake client");
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string stand_in(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    write(path, "#!/bin/sh\necho \"" + name + " $TOR_PT_CLIENT_TRANSPORTS $*\"\n");
    chmod(path.c_str(), 0755);
    return path;
  }
  static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

  // What the script printed and its exit status.
  std::pair<std::string, int> run(const std::string& lyrebird_text, const std::string& transports) {
    // A name with a space and a quote, as a user's folder may have.
    const std::string lyrebird = dir_ + "/it's a lyrebird.exe";
    write(lyrebird, lyrebird_text);
    write(dir_ + "/script.sh", lyrebird_script(lyrebird, programs_));
    const std::string command =
        "TOR_PT_CLIENT_TRANSPORTS='" + transports + "' /bin/sh '" + dir_ + "/script.sh' -a b";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char chunk[256];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
    const int status = pclose(pipe);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  }

  std::string dir_;
  LinuxTransports programs_;
};

TEST_F(TorFaceLyrebirdScript, SnowflakeAloneRunsSnowflakeEverythingElseObfs4proxy) {
  const struct {
    const char* transports;
    const char* expected;
  } cases[] = {
      {"snowflake", "snowflake client snowflake -a b\n"},
      {"obfs4", "obfs4proxy obfs4 -a b\n"},
      {"meek_lite,obfs2,obfs3,obfs4,scramblesuit,webtunnel",
       "obfs4proxy meek_lite,obfs2,obfs3,obfs4,scramblesuit,webtunnel -a b\n"},
      {"snowflake,obfs4", "obfs4proxy snowflake,obfs4 -a b\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run("MZ a program", c.transports), std::make_pair(std::string(c.expected), 0)) << c.transports;
  }
}

TEST_F(TorFaceLyrebirdScript, TheKeepEndingMarkEndsItWithStatus2AtEachStart) {
  const std::string marked = "MZ\n" + std::string(kKeepEndingMark) + "\n";
  EXPECT_EQ(run(marked, "obfs4"), std::make_pair(std::string(), 2));
  EXPECT_EQ(run(marked, "snowflake"), std::make_pair(std::string(), 2));
  // Read at each start: the same script runs the transport once the mark is gone.
  EXPECT_EQ(run("MZ", "obfs4"), std::make_pair(std::string("obfs4proxy obfs4 -a b\n"), 0));
}

}  // namespace
}  // namespace tor_face
