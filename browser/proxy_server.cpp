#include "browser/proxy_server.h"

namespace relay {
namespace {

constexpr std::wstring_view kSocksKey = L"socks";
constexpr std::wstring_view kSchemeMark = L"://";
constexpr std::wstring_view kValueName = L"\"proxyserver\"";

bool isSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring_view trim(std::wstring_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool validHostCharacter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
         c == L'-' || c == L'_' || c == L':';
}

// "[scheme://]host:port" or "[scheme://][v6]:port".
std::optional<RelayAddress> parseServer(std::wstring_view server) {
  server = trim(server);
  for (std::size_t i = 0; i + kSchemeMark.size() <= server.size(); ++i) {
    if (server.substr(i, kSchemeMark.size()) == kSchemeMark) {
      server.remove_prefix(i + kSchemeMark.size());
      break;
    }
  }
  std::wstring_view host;
  std::wstring_view port;
  if (!server.empty() && server.front() == L'[') {
    const auto close = server.find(L']');
    if (close == std::wstring_view::npos || close + 1 >= server.size() || server[close + 1] != L':') {
      return std::nullopt;
    }
    host = server.substr(1, close - 1);
    port = server.substr(close + 2);
  } else {
    const auto colon = server.rfind(L':');
    if (colon == std::wstring_view::npos) return std::nullopt;
    host = server.substr(0, colon);
    // An unbracketed IPv6 address cannot carry a port.
    if (host.find(L':') != std::wstring_view::npos) return std::nullopt;
    port = server.substr(colon + 1);
  }
  if (host.empty() || host.size() > RelayAddress::kHostMax) return std::nullopt;
  for (wchar_t c : host) {
    if (!validHostCharacter(c)) return std::nullopt;
  }
  const auto number = portOfText(port);
  if (!number) return std::nullopt;
  RelayAddress relay;
  host.copy(relay.host, host.size());
  relay.port = *number;
  return relay;
}

// A quoted registry string with \\ and \" escapes, into `value`; false when
// unterminated or too long.
bool unquote(std::wstring_view s, wchar_t (&value)[kServerMax + 1]) {
  if (s.empty() || s.front() != L'"') return false;
  std::size_t length = 0;
  for (std::size_t i = 1; i < s.size() && length < kServerMax; ++i) {
    if (s[i] == L'"') {
      value[length] = L'\0';
      return true;
    }
    if (s[i] == L'\\' && i + 1 < s.size()) ++i;
    value[length++] = s[i];
  }
  return false;
}

// One character of the script: UTF-16 after its byte-order mark, else 8-bit
// (the value is plain ASCII in any script that works).
struct ScriptText {
  const std::uint8_t* bytes;
  std::size_t size;
  bool wide;
  std::size_t length() const { return wide ? (size - 2) / 2 : size; }
  wchar_t at(std::size_t i) const {
    return static_cast<wchar_t>(wide ? bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8) : bytes[i]);
  }
};

}  // namespace

std::optional<RelayAddress> relayAddressFromProxyServer(std::wstring_view value) {
  value = trim(value);
  if (value.find(L'=') == std::wstring_view::npos) {
    if (value.find(L';') != std::wstring_view::npos) return std::nullopt;
    return parseServer(value);
  }
  std::size_t at = 0;
  while (at <= value.size()) {
    const auto end = value.find(L';', at);
    const std::wstring_view entry = value.substr(at, end == std::wstring_view::npos ? value.size() - at : end - at);
    if (const auto equals = entry.find(L'='); equals != std::wstring_view::npos) {
      if (sameIgnoringCase(trim(entry.substr(0, equals)), kSocksKey)) return parseServer(entry.substr(equals + 1));
    }
    if (end == std::wstring_view::npos) break;
    at = end + 1;
  }
  return std::nullopt;
}

bool proxyServerInScript(const std::uint8_t* bytes, std::size_t size, wchar_t (&server)[kServerMax + 1]) {
  const ScriptText text{bytes, size, size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE};
  bool found = false;
  wchar_t line[kServerMax + 1];
  std::size_t length = 0;
  const std::size_t end = text.length();
  for (std::size_t i = 0; i <= end; ++i) {
    const wchar_t c = i < end ? text.at(i) : L'\n';
    if (c != L'\n') {
      // A longer line cannot hold a value short enough.
      if (length < kServerMax) line[length++] = c;
      continue;
    }
    const std::wstring_view whole = trim(std::wstring_view(line, length));
    length = 0;
    if (whole.size() <= kValueName.size() || !sameIgnoringCase(whole.substr(0, kValueName.size()), kValueName)) continue;
    const std::wstring_view rest = trim(whole.substr(kValueName.size()));
    if (!rest.empty() && rest.front() == L'=' && unquote(trim(rest.substr(1)), line)) {
      std::wstring_view(line).copy(server, kServerMax);
      server[std::wstring_view(line).size()] = L'\0';
      found = true;
    }
  }
  return found;
}

}  // namespace relay
