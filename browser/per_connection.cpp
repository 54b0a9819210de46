#include "browser/per_connection.h"

#include "browser/proxy_server.h"

namespace relay {
namespace {

constexpr std::uint32_t kBinary = 3;  // REG_BINARY

void putNumber(std::vector<std::uint8_t>& out, std::uint32_t n) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(n >> shift));
}

void putText(std::vector<std::uint8_t>& out, const std::wstring& text) {
  putNumber(out, static_cast<std::uint32_t>(text.size()));
  for (wchar_t c : text) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
}

class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& data) : data_(data) {}
  bool number(std::uint32_t& n) {
    if (data_.size() - at_ < 4) return false;
    n = 0;
    for (int i = 3; i >= 0; --i) n = (n << 8) | data_[at_ + static_cast<std::size_t>(i)];
    at_ += 4;
    return true;
  }
  bool text(std::wstring& s) {
    std::uint32_t length = 0;
    if (!number(length) || (data_.size() - at_) / 2 < length) return false;
    s.clear();
    for (std::uint32_t i = 0; i < length; ++i, at_ += 2) {
      s += static_cast<wchar_t>(data_[at_] | (data_[at_ + 1] << 8));
    }
    return true;
  }
  bool done() const { return at_ == data_.size(); }

 private:
  const std::vector<std::uint8_t>& data_;
  std::size_t at_ = 0;
};

std::wstring plainText(SettingsStore& settings, std::wstring_view name) {
  RegistryValue value;
  return settings.read(SettingsKey::Internet, name, value) == SettingsStore::Read::Present ? stringValue(value)
                                                                                          : std::wstring();
}

void encodeConnection(std::vector<std::uint8_t>& out, const NamedConnection& c) {
  putText(out, c.name);
  putNumber(out, c.setting.flags);
  putText(out, c.setting.scriptUrl);
  putText(out, c.setting.server);
  putText(out, c.setting.bypass);
}

}  // namespace

std::vector<std::uint8_t> encodeConnections(const std::vector<NamedConnection>& all) {
  std::vector<std::uint8_t> out;
  putNumber(out, static_cast<std::uint32_t>(all.size()));
  for (const NamedConnection& c : all) encodeConnection(out, c);
  return out;
}

bool decodeConnections(const std::vector<std::uint8_t>& data, std::vector<NamedConnection>& all) {
  Reader in(data);
  std::uint32_t count = 0;
  if (!in.number(count)) return false;
  all.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    NamedConnection c;
    if (!in.text(c.name) || !in.number(c.setting.flags) || !in.text(c.setting.scriptUrl) ||
        !in.text(c.setting.server) || !in.text(c.setting.bypass)) {
      return false;
    }
    all.push_back(std::move(c));
  }
  return in.done();
}

bool saveConnections(SettingsStore& settings, ConnectionStore& connections) {
  std::vector<std::wstring> names;
  if (!connections.names(names)) return false;
  RegistryValue kept{kBinary, {}};
  putNumber(kept.data, static_cast<std::uint32_t>(names.size()));
  for (const std::wstring& name : names) {
    NamedConnection c{name, {}};
    if (!connections.query(name, c.setting)) return false;
    encodeConnection(kept.data, c);
  }
  return settings.write(SettingsKey::Saved, kSavedConnections, kept);
}

RestoreResult restoreConnections(SettingsStore& settings, ConnectionStore& connections) {
  RegistryValue kept;
  switch (settings.read(SettingsKey::Saved, kSavedConnections, kept)) {
    case SettingsStore::Read::Absent:
      return RestoreResult::NothingSaved;
    case SettingsStore::Read::Failed:
      return RestoreResult::Failed;
    case SettingsStore::Read::Present:
      break;
  }
  std::vector<NamedConnection> all;
  if (kept.type != kBinary || !decodeConnections(kept.data, all)) return RestoreResult::ConnectionsUnreadable;
  bool whole = true;
  for (const NamedConnection& c : all) whole = connections.set(c.name, c.setting) && whole;
  return whole ? RestoreResult::Restored : RestoreResult::Failed;
}

bool followPlainValues(SettingsStore& settings, ConnectionStore& connections, bool relayOn) {
  std::vector<std::wstring> names;
  if (!connections.names(names)) return false;
  ConnectionSetting plain;
  plain.server = plainText(settings, L"ProxyServer");
  plain.bypass = plainText(settings, L"ProxyOverride");
  plain.scriptUrl = plainText(settings, L"AutoConfigURL");
  if (relayOn || proxyEnabled(settings)) plain.flags |= kProxyServer;
  if (!relayOn && !plain.scriptUrl.empty()) plain.flags |= kProxyScript;
  bool whole = true;
  for (const std::wstring& name : names) whole = connections.set(name, plain) && whole;
  return whole;
}

bool connectionSwitchedOn(ConnectionStore& connections, bool& on) {
  ConnectionSetting lan;
  if (!connections.query(L"", lan)) return false;
  on = ((lan.flags & kProxyServer) && !lan.server.empty()) || ((lan.flags & kProxyScript) && !lan.scriptUrl.empty());
  return true;
}

bool connectionPointsAt(ConnectionStore& connections, const RelayAddress& relay, bool& points) {
  ConnectionSetting lan;
  if (!connections.query(L"", lan)) return false;
  const auto named = relayAddressFromProxyServer(lan.server);
  points = (lan.flags & kProxyServer) && !(lan.flags & (kProxyAutoDetect | kProxyScript)) && named &&
           named->port == relay.port && sameHost(named->host, relay.host);
  return true;
}

}  // namespace relay
