#include "client/client_options.h"

#include "resources/text_fill.h"

namespace relay {
namespace {

constexpr wchar_t kQuote = L'"';
constexpr wchar_t kBackslash = L'\\';

// A quote cannot be passed on safely, and no Windows path holds one or a
// control character.
bool passable(std::wstring_view path) {
  if (path.empty()) return false;
  for (wchar_t c : path) {
    if (c == kQuote || c < L' ') return false;
  }
  return true;
}

// In quotes, backslashes are literal except in a run before a quote, which
// the reader halves: so a trailing run is doubled ahead of the closing quote.
void appendQuoted(std::wstring& line, std::wstring_view argument) {
  line += kQuote;
  line.append(argument);
  std::size_t trailing = 0;
  while (trailing < argument.size() && argument[argument.size() - 1 - trailing] == kBackslash) ++trailing;
  line.append(trailing, kBackslash);
  line += kQuote;
}

void appendOption(std::wstring& line, std::wstring_view name, std::wstring_view path) {
  line.append(L" ").append(name).append(L" ");
  appendQuoted(line, path);
}

// An IPv4 host as its numbers, so that Tor need not look "localhost" up.
std::wstring socksValue(const RelayAddress& socks) {
  const std::wstring_view host = socks.host;
  std::wstring value;
  std::uint8_t bytes[4];
  if (loopbackV4Bytes(host, bytes)) {
    for (std::uint8_t b : bytes) value.append(value.empty() ? L"" : L".").append(Number(b));
  } else {
    value.append(L"[").append(host).append(L"]");
  }
  return value.append(L":").append(Number(socks.port));
}

}  // namespace

std::optional<std::wstring> clientCommandLine(std::wstring_view clientPath, const ClientOptions& options) {
  // The program's own name is read without escapes: up to the next quote.
  if (!passable(clientPath) || clientPath.back() == kBackslash) return std::nullopt;
  const bool control = !options.controlPortFile.empty() || !options.cookieFile.empty();
  if (control && (!passable(options.controlPortFile) || !passable(options.cookieFile))) return std::nullopt;
  if (!options.torrc.empty() && !passable(options.torrc)) return std::nullopt;
  if (loopbackKind(options.socks.host) == Loopback::No || options.socks.port == 0) return std::nullopt;

  std::wstring line;
  line += kQuote;
  line.append(clientPath);
  line += kQuote;
  if (!options.torrc.empty()) appendOption(line, L"-f", options.torrc);
  if (control) {
    line.append(L" ControlPort auto");
    appendOption(line, L"ControlPortWriteToFile", options.controlPortFile);
    line.append(L" CookieAuthentication 1");
    appendOption(line, L"CookieAuthFile", options.cookieFile);
  }
  line.append(L" SocksPort ").append(socksValue(options.socks));
  return line;
}

}  // namespace relay
