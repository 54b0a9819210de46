#include "browser/relay_setting.h"

#include "browser/proxy_server.h"

namespace relay {
namespace {

constexpr std::uint32_t kDword = 4;   // REG_DWORD
constexpr std::uint32_t kString = 1;  // REG_SZ

bool readAs(SettingsStore& store, std::wstring_view name, std::uint32_t type, RegistryValue& value) {
  return store.read(SettingsKey::Internet, name, value) == SettingsStore::Read::Present && value.type == type;
}

}  // namespace

bool pointsAtRelay(SettingsStore& store, const RelayAddress& relay) {
  RegistryValue enable;
  return readAs(store, L"ProxyEnable", kDword, enable) && enable.data.size() == 4 &&
         (enable.data[0] | enable.data[1] | enable.data[2] | enable.data[3]) != 0 && namesRelay(store, relay);
}

bool namesRelay(SettingsStore& store, const RelayAddress& relay) {
  RegistryValue server;
  if (!readAs(store, L"ProxyServer", kString, server)) return false;
  // The string's UTF-16 units, up to its terminating zero.
  wchar_t text[kServerMax + 1];
  std::size_t length = 0;
  for (std::size_t i = 0; i + 1 < server.data.size() && length < kServerMax; i += 2) {
    const wchar_t c = static_cast<wchar_t>(server.data[i] | (server.data[i + 1] << 8));
    if (c == L'\0') break;
    text[length++] = c;
  }
  const auto named = relayAddressFromProxyServer(std::wstring_view(text, length));
  return named && named->port == relay.port && sameHost(named->host, relay.host);
}

}  // namespace relay
