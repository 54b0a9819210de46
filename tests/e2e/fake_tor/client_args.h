// The stand-in's command line, read as Tor reads the one the program gives it:
//   -f T  ControlPort auto  ControlPortWriteToFile F  CookieAuthentication 1
//   CookieAuthFile C  SocksPort host:port
// Each name (any case, with or without leading dashes) takes the next
// argument as its value; anything else, such as tor.cpp's "--child" mark,
// stands alone and is passed over. The torrc is accepted and not read.
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>

#include <cwctype>
#include <string>

#include "tests/e2e/fake_tor/play_file.h"

namespace fake_tor {

// Where a SOCKS port listens; port 0 for none.
struct SocksAddress {
  std::string host = "127.0.0.1";
  int port = 0;
};

// "host:port", the host an IPv4 address, a name, or an IPv6 address in brackets.
inline SocksAddress socks_address(const std::wstring& value) {
  SocksAddress address;
  const size_t colon = value.find_last_of(L':');
  if (colon == std::wstring::npos || colon + 1 == value.size() || colon + 6 < value.size()) return address;
  int port = 0;
  for (size_t at = colon + 1; at < value.size(); ++at) {
    if (!iswdigit(value[at])) return address;
    port = port * 10 + (value[at] - L'0');
  }
  std::wstring host = value.substr(0, colon);
  if (host.size() >= 2 && host.front() == L'[' && host.back() == L']') host = host.substr(1, host.size() - 2);
  if (host.empty() || port == 0 || port > 65535) return address;
  address.host = utf8(host.c_str());
  address.port = port;
  return address;
}

struct ClientArgs {
  std::wstring torrc;
  std::wstring controlPort;
  std::wstring controlPortFile;
  std::wstring cookieAuthentication;
  std::wstring cookieFile;
  std::wstring socksPort;

  // The program's way in: a control port of Tor's choosing, named in a
  // file, guarded by a cookie in another.
  bool wantsControl() const {
    return _wcsicmp(controlPort.c_str(), L"auto") == 0 && !controlPortFile.empty() && cookieAuthentication == L"1" &&
           !cookieFile.empty();
  }
};

inline std::wstring* option_named(ClientArgs& args, std::wstring name) {
  name.erase(0, name.find_first_not_of(L'-'));
  struct Option {
    const wchar_t* name;
    std::wstring ClientArgs::*value;
  };
  static const Option kOptions[] = {
      {L"f", &ClientArgs::torrc},
      {L"ControlPort", &ClientArgs::controlPort},
      {L"ControlPortWriteToFile", &ClientArgs::controlPortFile},
      {L"CookieAuthentication", &ClientArgs::cookieAuthentication},
      {L"CookieAuthFile", &ClientArgs::cookieFile},
      {L"SocksPort", &ClientArgs::socksPort},
  };
  for (const Option& option : kOptions) {
    if (_wcsicmp(name.c_str(), option.name) == 0) return &(args.*option.value);
  }
  return nullptr;
}

// This process's command line, split as Windows splits it.
inline ClientArgs client_args() {
  ClientArgs args;
  int count = 0;
  const LocalMemory<wchar_t*> words(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!words) return args;
  for (int at = 1; at < count; ++at) {
    std::wstring* value = option_named(args, words.get()[at]);
    if (value != nullptr && at + 1 < count) *value = words.get()[++at];
  }
  return args;
}

}  // namespace fake_tor
