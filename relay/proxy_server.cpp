#include "relay/proxy_server.h"

#include <initializer_list>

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

}  // namespace

bool namesAddress(std::wstring_view proxyServer, std::wstring_view address) {
  std::size_t at = 0;
  while (at < proxyServer.size()) {
    std::size_t end = at;
    while (end < proxyServer.size() && proxyServer[end] != L';' && proxyServer[end] != L' ') ++end;
    // "socks=socks5://host:port/" -> "host:port"
    std::wstring_view entry = proxyServer.substr(at, end - at);
    for (std::wstring_view cut : {std::wstring_view(L"="), std::wstring_view(L"://")}) {
      const std::size_t found = entry.find(cut);
      if (found != std::wstring_view::npos) entry.remove_prefix(found + cut.size());
    }
    while (!entry.empty() && entry.back() == L'/') entry.remove_suffix(1);
    if (sameIgnoringCase(entry, address)) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace relay
