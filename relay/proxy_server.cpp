#include "relay/proxy_server.h"

namespace relay {
namespace {

wchar_t lower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool sameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::wstring_view trimmed(std::wstring_view s) {
  while (!s.empty() && (s.front() == L' ' || s.front() == L'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == L' ' || s.back() == L'\t' || s.back() == L'/')) s.remove_suffix(1);
  return s;
}

// "socks=socks5://host:port" -> "host:port".
std::wstring_view endpoint(std::wstring_view entry) {
  entry = trimmed(entry);
  const std::size_t equals = entry.find(L'=');
  if (equals != std::wstring_view::npos) entry = entry.substr(equals + 1);
  const std::size_t scheme = entry.find(L"://");
  if (scheme != std::wstring_view::npos) entry = entry.substr(scheme + 3);
  return trimmed(entry);
}

}  // namespace

bool namesAddress(std::wstring_view proxyServer, std::wstring_view address) {
  while (!proxyServer.empty()) {
    const std::size_t end = proxyServer.find_first_of(L"; ");
    if (sameIgnoringCase(endpoint(proxyServer.substr(0, end)), address)) return true;
    if (end == std::wstring_view::npos) break;
    proxyServer.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace relay
