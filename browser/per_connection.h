#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browser/proxy_backup.h"
#include "helpers/relay_address.h"

namespace relay {

// WinINet's PROXY_TYPE_* flags of a connection.
inline constexpr std::uint32_t kProxyDirect = 1;
inline constexpr std::uint32_t kProxyServer = 2;
inline constexpr std::uint32_t kProxyScript = 4;
inline constexpr std::uint32_t kProxyAutoDetect = 8;

// One connection's proxy setting as WinINet's per-connection option has it.
struct ConnectionSetting {
  std::uint32_t flags = kProxyDirect;
  std::wstring scriptUrl;
  std::wstring server;
  std::wstring bypass;
  bool operator==(const ConnectionSetting&) const = default;
};

struct NamedConnection {
  std::wstring name;  // empty for the LAN connection
  ConnectionSetting setting;
  bool operator==(const NamedConnection&) const = default;
};

// WinINet's own copy of the proxy setting, one per connection: the LAN's and
// each dial-up or VPN entry's. Windows' browsers read it, not the plain values.
class ConnectionStore {
 public:
  // The LAN connection ("") first, then every dial-up or VPN entry.
  virtual bool names(std::vector<std::wstring>& names) = 0;
  virtual bool query(const std::wstring& connection, ConnectionSetting& setting) = 0;
  virtual bool set(const std::wstring& connection, const ConnectionSetting& setting) = 0;

 protected:
  ~ConnectionStore() = default;
};

// The value of the kept copy that holds every connection's setting.
inline constexpr std::wstring_view kSavedConnections = L"Connections";

// Adds every connection's setting to the kept copy.
bool saveConnections(SettingsStore& settings, ConnectionStore& connections);
// Sets every connection kept back exactly. NothingSaved: the copy holds none
// (there is none, or an older version kept the plain values alone);
// ConnectionsUnreadable: it holds something that is no such copy.
RestoreResult restoreConnections(SettingsStore& settings, ConnectionStore& connections);

// Every connection follows the plain values. For the relay (`relayOn`): its
// server and bypass list, direct and proxy only, with automatic detection and
// the proxy script off, since Windows would try those before the proxy.
// Otherwise as the plain values say: a proxy when enabled, a script when named.
bool followPlainValues(SettingsStore& settings, ConnectionStore& connections, bool relayOn);

// The LAN connection goes through a proxy server or a proxy script.
bool connectionSwitchedOn(ConnectionStore& connections, bool& on);
// The LAN connection goes to `relay` and nowhere first: its proxy server
// names it, with automatic detection and a proxy script off.
bool connectionPointsAt(ConnectionStore& connections, const RelayAddress& relay, bool& points);

// The kept copy's form: little-endian counts and UTF-16 text.
std::vector<std::uint8_t> encodeConnections(const std::vector<NamedConnection>& all);
bool decodeConnections(const std::vector<std::uint8_t>& data, std::vector<NamedConnection>& all);

}  // namespace relay
