#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "client/client_options.h"

namespace {

using relay::ClientOptions;
using relay::RelayAddress;

const std::wstring kClient = L"C:\\Program Files\\Quenvar\\tor\\tor.exe";
const std::wstring kPortFile = L"C:\\Users\\Wang Li\\AppData\\Local\\Temp\\quenvar\\control-port";
const std::wstring kCookie = L"C:\\Users\\Wang Li\\AppData\\Local\\Temp\\quenvar\\control_auth_cookie";

ClientOptions options(const std::wstring& torrc = L"") {
  return {torrc, kPortFile, kCookie, RelayAddress{L"127.0.0.1", 9050}};
}

// The arguments as CommandLineToArgvW and the C runtime split them.
std::vector<std::wstring> argvOf(const std::wstring& line) {
  std::vector<std::wstring> args;
  std::size_t at = 0;
  // The program's name: up to the closing quote, no escapes.
  if (line[at] == L'"') {
    const std::size_t end = line.find(L'"', at + 1);
    args.push_back(line.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  while (at < line.size()) {
    while (at < line.size() && line[at] == L' ') ++at;
    if (at == line.size()) break;
    std::wstring arg;
    bool quoted = false;
    for (; at < line.size() && (quoted || line[at] != L' '); ++at) {
      std::size_t slashes = 0;
      while (at < line.size() && line[at] == L'\\') ++slashes, ++at;
      if (at < line.size() && line[at] == L'"') {
        arg.append(slashes / 2, L'\\');
        if (slashes % 2 == 1) {
          arg += L'"';
        } else {
          quoted = !quoted;
        }
      } else {
        arg.append(slashes, L'\\');
        if (at < line.size() && (quoted || line[at] != L' ')) {
          arg += line[at];
        } else {
          --at;
        }
      }
    }
    args.push_back(arg);
  }
  return args;
}

TEST(ClientCommandLine, OptionsInOrderWithEveryPathQuoted) {
  const auto line = relay::clientCommandLine(kClient, options());
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, L"\"" + kClient + L"\" ControlPort auto ControlPortWriteToFile \"" + kPortFile +
                       L"\" CookieAuthentication 1 CookieAuthFile \"" + kCookie + L"\" SocksPort 127.0.0.1:9050");
  EXPECT_EQ(argvOf(*line), (std::vector<std::wstring>{kClient, L"ControlPort", L"auto", L"ControlPortWriteToFile",
                                                       kPortFile, L"CookieAuthentication", L"1", L"CookieAuthFile",
                                                       kCookie, L"SocksPort", L"127.0.0.1:9050"}));
}

TEST(ClientCommandLine, TheUsersTorrcComesFirst) {
  const std::wstring torrc = L"C:\\Program Files\\Quenvar\\torrc";
  const auto line = relay::clientCommandLine(kClient, options(torrc));
  ASSERT_TRUE(line);
  const auto args = argvOf(*line);
  ASSERT_GE(args.size(), 4u);
  EXPECT_EQ(args[1], L"-f");
  EXPECT_EQ(args[2], torrc);
  EXPECT_EQ(args[3], L"ControlPort");
}

TEST(ClientCommandLine, WithoutControlFilesTheUsersTorrcAndTheRelaysPortStillGo) {
  const std::wstring torrc = L"C:\\Program Files\\Quenvar\\torrc";
  ClientOptions o = options(torrc);
  o.controlPortFile = o.cookieFile = {};
  o.socks = RelayAddress{L"127.0.0.1", 9150};
  const auto line = relay::clientCommandLine(kClient, o);
  ASSERT_TRUE(line);
  EXPECT_EQ(argvOf(*line), (std::vector<std::wstring>{kClient, L"-f", torrc, L"SocksPort", L"127.0.0.1:9150"}));
}

TEST(ClientCommandLine, PathsReachTheClientExactly) {
  const std::wstring paths[] = {
      L"C:\\a b\\c",                   // spaces
      L"C:\\100%\\%TEMP%\\x",          // percent signs mean nothing here
      L"C:\\folder\\",                 // a trailing backslash
      L"C:\\folder\\\\",               // two
      L"\\\\server\\share\\x",         // a UNC path's leading pair
      L"C:\\用户\\王力\\cookie",       // beyond ASCII
      L"C:\\a\\\\b c\\",
  };
  for (const std::wstring& path : paths) {
    SCOPED_TRACE(testing::PrintToString(path));
    ClientOptions o = options(path);
    o.controlPortFile = path;
    o.cookieFile = path;
    const auto line = relay::clientCommandLine(kClient, o);
    ASSERT_TRUE(line);
    const auto args = argvOf(*line);
    ASSERT_EQ(args.size(), 13u);
    EXPECT_EQ(args[2], path);
    EXPECT_EQ(args[6], path);
    EXPECT_EQ(args[10], path);
  }
}

TEST(ClientCommandLine, WhatCannotBePassedSafelyIsRefused) {
  const std::wstring quoted = L"C:\\a\"b";
  const std::wstring newline = L"C:\\a\nb";
  EXPECT_FALSE(relay::clientCommandLine(L"C:\\tor\\", options()));  // the program's name cannot end so
  EXPECT_FALSE(relay::clientCommandLine(L"", options()));
  EXPECT_FALSE(relay::clientCommandLine(quoted, options()));
  EXPECT_FALSE(relay::clientCommandLine(kClient, options(quoted)));
  for (const std::wstring* bad : {&quoted, &newline}) {
    ClientOptions o = options();
    o.controlPortFile = *bad;
    EXPECT_FALSE(relay::clientCommandLine(kClient, o));
    o = options();
    o.cookieFile = *bad;
    EXPECT_FALSE(relay::clientCommandLine(kClient, o));
  }
  ClientOptions noCookie = options();
  noCookie.cookieFile = L"";
  EXPECT_FALSE(relay::clientCommandLine(kClient, noCookie));
}

TEST(ClientCommandLine, TheSocksAddressIsOnThisMachine) {
  const struct {
    RelayAddress socks;
    std::optional<std::wstring> value;
  } cases[] = {
      {{L"127.0.0.1", 9050}, L"127.0.0.1:9050"},
      {{L"127.0.0.2", 9150}, L"127.0.0.2:9150"},
      {{L"localhost", 9050}, L"127.0.0.1:9050"},
      {{L"::1", 9050}, L"[::1]:9050"},
      {{L"10.0.0.1", 9050}, std::nullopt},
      {{L"relay.example", 9050}, std::nullopt},
      {{L"127.0.0.1", 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.socks.host)));
    ClientOptions o = options();
    o.socks = c.socks;
    const auto line = relay::clientCommandLine(kClient, o);
    ASSERT_EQ(line.has_value(), c.value.has_value());
    if (line) {
      EXPECT_EQ(argvOf(*line).back(), *c.value);
    }
  }
}

}  // namespace
