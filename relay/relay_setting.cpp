#include "relay/relay_setting.h"

#include <string>

namespace relay {
namespace {

constexpr std::uint32_t kDword = 4;       // REG_DWORD
constexpr std::uint32_t kString = 1;      // REG_SZ
constexpr std::uint32_t kExpandable = 2;  // REG_EXPAND_SZ

wchar_t lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

std::wstring lowered(std::wstring text) {
  for (wchar_t& c : text) c = lower(c);
  return text;
}

// A registry string's UTF-16 bytes, up to its terminating zero.
std::wstring registryString(const RegistryValue& value) {
  std::wstring text;
  for (std::size_t i = 0; i + 1 < value.data.size(); i += 2) {
    const wchar_t c = static_cast<wchar_t>(value.data[i] | (value.data[i + 1] << 8));
    if (c == L'\0') break;
    text += c;
  }
  return text;
}

}  // namespace

bool pointsAtRelay(SettingsStore& store, const RelayAddress& relay) {
  RegistryValue enable;
  if (store.read(SettingsKey::Internet, L"ProxyEnable", enable) != SettingsStore::Read::Present ||
      enable.type != kDword || enable.data.size() != 4 ||
      (enable.data[0] | enable.data[1] | enable.data[2] | enable.data[3]) == 0) {
    return false;
  }
  RegistryValue server;
  if (store.read(SettingsKey::Internet, L"ProxyServer", server) != SettingsStore::Read::Present ||
      (server.type != kString && server.type != kExpandable)) {
    return false;
  }
  const auto named = relayAddressFromProxyServer(registryString(server));
  return named && named->port == relay.port && lowered(named->host) == lowered(relay.host);
}

}  // namespace relay
