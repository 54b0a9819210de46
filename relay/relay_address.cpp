#include "relay/relay_address.h"

#include <vector>

namespace relay {
namespace {

constexpr std::wstring_view kSocksKey = L"socks";
constexpr std::wstring_view kSchemeMark = L"://";
constexpr std::wstring_view kValueName = L"\"proxyserver\"";
constexpr std::wstring_view kLocalhost = L"localhost";
constexpr unsigned kMaxPort = 65535;

bool isSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring_view trim(std::wstring_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

wchar_t lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool sameText(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::optional<std::uint16_t> parsePort(std::wstring_view s) {
  if (s.empty() || s.size() > 5) return std::nullopt;
  unsigned n = 0;
  for (wchar_t c : s) {
    if (c < L'0' || c > L'9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - L'0');
  }
  if (n == 0 || n > kMaxPort) return std::nullopt;
  return static_cast<std::uint16_t>(n);
}

bool validHostCharacter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
         c == L'-' || c == L'_' || c == L':';
}

// "[scheme://]host:port" or "[scheme://][v6]:port".
std::optional<RelayAddress> parseServer(std::wstring_view server) {
  server = trim(server);
  if (const auto mark = server.find(kSchemeMark); mark != std::wstring_view::npos) {
    server.remove_prefix(mark + kSchemeMark.size());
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
  if (host.empty()) return std::nullopt;
  for (wchar_t c : host) {
    if (!validHostCharacter(c)) return std::nullopt;
  }
  const auto number = parsePort(port);
  if (!number) return std::nullopt;
  return RelayAddress{std::wstring(host), *number};
}

// Four decimal parts of 0 to 255.
bool parseV4(std::wstring_view host, std::uint8_t (&bytes)[4]) {
  int part = 0;
  unsigned value = 0;
  int digits = 0;
  for (std::size_t i = 0; i <= host.size(); ++i) {
    const wchar_t c = i < host.size() ? host[i] : L'.';
    if (c == L'.') {
      if (digits == 0 || part > 3) return false;
      bytes[part++] = static_cast<std::uint8_t>(value);
      value = 0;
      digits = 0;
    } else if (c >= L'0' && c <= L'9' && digits < 3) {
      value = value * 10 + static_cast<unsigned>(c - L'0');
      if (value > 255) return false;
      ++digits;
    } else {
      return false;
    }
  }
  return part == 4;
}

bool isV6Loopback(std::wstring_view host) {
  // "::1" in any spelling: zero groups, then a last group of 1; "::" stands
  // for one or more zero groups and appears at most once.
  const auto last = host.rfind(L':');
  if (last == std::wstring_view::npos) return false;
  std::wstring_view tail = host.substr(last + 1);
  while (tail.size() > 1 && tail.front() == L'0') tail.remove_prefix(1);
  if (tail != L"1") return false;
  const auto gap = host.find(L"::");
  if (gap != std::wstring_view::npos && host.find(L"::", gap + 1) != std::wstring_view::npos) return false;
  int groups = 0;
  for (wchar_t c : host.substr(0, last)) {
    if (c != L'0' && c != L':') return false;
  }
  bool inGroup = false;
  int width = 0;
  for (wchar_t c : host.substr(0, last)) {
    if (c == L'0') {
      if (!inGroup) ++groups;
      inGroup = true;
      if (++width > 4) return false;
    } else {
      inGroup = false;
      width = 0;
    }
  }
  return gap != std::wstring_view::npos ? groups < 7 : groups == 7;
}

std::wstring widen(const std::uint8_t* bytes, std::size_t size) {
  std::wstring text;
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    for (std::size_t i = 2; i + 1 < size; i += 2) text += static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
  } else {
    // The value is plain ASCII in any script that works; other bytes only pass through.
    for (std::size_t i = 0; i < size; ++i) text += static_cast<wchar_t>(bytes[i]);
  }
  return text;
}

// A quoted registry string with \\ and \" escapes; none when unterminated.
std::optional<std::wstring> quoted(std::wstring_view s) {
  if (s.empty() || s.front() != L'"') return std::nullopt;
  std::wstring value;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] == L'\\' && i + 1 < s.size()) {
      value += s[++i];
    } else if (s[i] == L'"') {
      return value;
    } else {
      value += s[i];
    }
  }
  return std::nullopt;
}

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
      if (sameText(trim(entry.substr(0, equals)), kSocksKey)) return parseServer(entry.substr(equals + 1));
    }
    if (end == std::wstring_view::npos) break;
    at = end + 1;
  }
  return std::nullopt;
}

Loopback loopbackKind(std::wstring_view host) {
  std::uint8_t bytes[4];
  if (sameText(host, kLocalhost)) return Loopback::V4;
  if (parseV4(host, bytes)) return bytes[0] == 127 ? Loopback::V4 : Loopback::No;
  return isV6Loopback(host) ? Loopback::V6 : Loopback::No;
}

bool loopbackV4Bytes(std::wstring_view host, std::uint8_t (&bytes)[4]) {
  if (sameText(host, kLocalhost)) {
    bytes[0] = 127;
    bytes[1] = bytes[2] = 0;
    bytes[3] = 1;
    return true;
  }
  return parseV4(host, bytes) && bytes[0] == 127;
}

std::optional<std::wstring> proxyServerInScript(const std::uint8_t* bytes, std::size_t size) {
  const std::wstring text = widen(bytes, size);
  std::optional<std::wstring> found;
  std::size_t at = 0;
  while (at < text.size()) {
    auto end = text.find(L'\n', at);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring_view line = trim(std::wstring_view(text).substr(at, end - at));
    at = end + 1;
    if (line.size() <= kValueName.size() || !sameText(line.substr(0, kValueName.size()), kValueName)) continue;
    const std::wstring_view rest = trim(line.substr(kValueName.size()));
    if (rest.empty() || rest.front() != L'=') continue;
    if (auto value = quoted(trim(rest.substr(1)))) found = std::move(value);
  }
  return found;
}

}  // namespace relay
