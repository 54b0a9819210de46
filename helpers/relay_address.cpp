#include "helpers/relay_address.h"

namespace relay {
namespace {

constexpr std::wstring_view kLocalhost = L"localhost";

constexpr std::uint32_t kPortMax = 65535;
constexpr std::size_t kPortDigitsMax = 5;

template <typename Char>
std::optional<std::uint16_t> portOf(std::basic_string_view<Char> text) {
  if (text.empty() || text.size() > kPortDigitsMax) return std::nullopt;
  std::uint32_t n = 0;
  for (Char c : text) {
    if (c < Char('0') || c > Char('9')) return std::nullopt;
    n = n * 10 + static_cast<std::uint32_t>(c - Char('0'));
  }
  return portOfNumber(n);
}

wchar_t lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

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
  // "::1" in its spellings: zero groups, then 1; one "::" stands for one or
  // more zero groups, else all eight are written.
  std::size_t colons = 0;
  std::size_t run = 0;
  int gaps = 0;
  for (std::size_t i = 0; i < host.size(); ++i) {
    if (host[i] != L':') {
      run = 0;
      if (host[i] != L'0' && !(host[i] == L'1' && i + 1 == host.size())) return false;
      continue;
    }
    ++colons;
    if (++run == 2) ++gaps;
    if (run > 2) return false;
  }
  return !host.empty() && host.back() == L'1' && (gaps == 0 ? colons == 7 : gaps == 1 && colons >= 2 && colons < 7);
}

}  // namespace

std::optional<std::uint16_t> portOfNumber(std::uint32_t number) {
  if (number == 0 || number > kPortMax) return std::nullopt;
  return static_cast<std::uint16_t>(number);
}

std::optional<std::uint16_t> portOfText(std::string_view text) { return portOf(text); }
std::optional<std::uint16_t> portOfText(std::wstring_view text) { return portOf(text); }

bool sameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool sameHost(std::wstring_view a, std::wstring_view b) { return sameIgnoringCase(a, b); }

bool listenerReachedAs(std::wstring_view listener, std::wstring_view relayHost) {
  std::uint8_t at[4];
  std::uint8_t wanted[4];
  const bool v4 = parseV4(listener, at);
  if (sameIgnoringCase(relayHost, kLocalhost)) {
    return (v4 && at[0] == 127 && at[1] == 0 && at[2] == 0 && at[3] == 1) || isV6Loopback(listener);
  }
  if (parseV4(relayHost, wanted)) {
    return v4 && at[0] == wanted[0] && at[1] == wanted[1] && at[2] == wanted[2] && at[3] == wanted[3];
  }
  if (isV6Loopback(relayHost)) return isV6Loopback(listener);
  return sameIgnoringCase(listener, relayHost);
}

Loopback loopbackKind(std::wstring_view host) {
  std::uint8_t bytes[4];
  if (sameIgnoringCase(host, kLocalhost)) return Loopback::V4;
  if (parseV4(host, bytes)) return bytes[0] == 127 ? Loopback::V4 : Loopback::No;
  return isV6Loopback(host) ? Loopback::V6 : Loopback::No;
}

bool loopbackV4Bytes(std::wstring_view host, std::uint8_t (&bytes)[4]) {
  if (sameIgnoringCase(host, kLocalhost)) {
    bytes[0] = 127;
    bytes[1] = bytes[2] = 0;
    bytes[3] = 1;
    return true;
  }
  return parseV4(host, bytes) && bytes[0] == 127;
}

}  // namespace relay
