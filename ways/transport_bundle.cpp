/*
 * Parses pt_config.json with jsmn into a TransportBundle. Each ClientTransportPlugin line under
 * pluggableTransports has ${pt_extension} and ${pt_path} filled in. Each way name under bridges
 * whose lines all use one transport becomes a BridgeWay, bound to the first plugin carrying that
 * transport. Tokens walks jsmn's flat token array, where a value's nested tokens follow it and are
 * skipped by comparing their start offsets with its end. The file also maps the client's path to
 * the bundle's folder, that folder to the form Tor takes, and ways to and from their names.
 */
#include "ways/transport_bundle.h"

#include <algorithm>
#include <array>

#define JSMN_STATIC
#define JSMN_STRICT
#include <jsmn.h>

namespace relay {
namespace {

// Indexed by Way's values, so the order must match the enum. Index 0 is direct, which has no
// bridges and is skipped when reading.
constexpr std::array<std::string_view, kWays> kWayNames = {"direct", "snowflake", "obfs4", "meek"};
constexpr std::string_view kPluginPrefix = "ClientTransportPlugin ";
constexpr std::string_view kPathSlot = "${pt_path}";
constexpr std::string_view kExtensionSlot = "${pt_extension}";
constexpr std::string_view kExtension = ".exe";
constexpr std::string_view kExec = " exec ";
// Appended to the client's folder to find the bundle, and also given to Tor as a relative
// ${pt_path} when the absolute folder cannot be.
constexpr std::string_view kBundleFolderName = "pluggable_transports\\";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Far more than any bundle has; a line longer than this is no bridge line.
constexpr std::size_t kBridgesMax = 64;
constexpr std::size_t kLineMax = 2048;

class Tokens {
 public:
  explicit Tokens(std::string_view json) : json_(json) {}

  // jsmn runs twice. The first pass gets no token array and only counts; the second fills a vector
  // of exactly that size. A count of zero or an error fails, as does a top level that is not an
  // object.
  bool parse() {
    jsmn_parser parser;
    jsmn_init(&parser);
    const int count = jsmn_parse(&parser, json_.data(), json_.size(), nullptr, 0);
    if (count <= 0) return false;
    tokens_.resize(static_cast<std::size_t>(count));
    jsmn_init(&parser);
    return jsmn_parse(&parser, json_.data(), json_.size(), tokens_.data(), static_cast<unsigned>(count)) == count &&
           tokens_[0].type == JSMN_OBJECT;
  }

  const jsmntok_t& at(std::size_t i) const { return tokens_[i]; }
  std::size_t size() const { return tokens_.size(); }

  // The token after the whole value at i.
  std::size_t after(std::size_t i) const {
    // Tokens come in document order, and a nested token starts before its container ends. For
    // {"a":[1,2],"b":3}, after(2) passes the array's elements 3 and 4 and stops at 5, the key "b".
    std::size_t next = i + 1;
    while (next < tokens_.size() && tokens_[next].start < tokens_[i].end) ++next;
    return next;
  }

  // The value of `key` in the object at `object`, if it has that type.
  std::optional<std::size_t> member(std::size_t object, std::string_view key, jsmntype_t type) const {
    // A jsmn object's size counts its keys, so i steps from each key past its whole value to the
    // next key. A key found with the wrong type ends the search with none rather than looking
    // further.
    std::size_t i = object + 1;
    // Keys are compared as written: none of ours needs an escape.
    for (int n = 0; n < tokens_[object].size && i + 1 < tokens_.size(); ++n) {
      if (json_.substr(tokens_[i].start, tokens_[i].end - tokens_[i].start) == key) {
        return tokens_[i + 1].type == type ? std::optional(i + 1) : std::nullopt;
      }
      i = after(i + 1);
    }
    return std::nullopt;
  }

  // A string token's text, unescaped; none for another token, a control
  // character or an escape outside printable ASCII (no bridge line has one).
  std::optional<std::string> text(std::size_t i) const {
    if (tokens_[i].type != JSMN_STRING) return std::nullopt;
    const std::string_view raw = json_.substr(tokens_[i].start, tokens_[i].end - tokens_[i].start);
    std::string out;
    for (std::size_t at = 0; at < raw.size(); ++at) {
      char c = raw[at];
      if (c == '\\' && at + 1 < raw.size()) {
        const char e = raw[++at];
        switch (e) {
          case '"': case '\\': case '/':
            c = e;
            break;
          case 'u': {
            unsigned code = 0;
            for (int k = 0; k < 4 && at + 1 < raw.size(); ++k) code = code * 16 + hexValue(raw[++at]);
            if (code < 0x20 || code > 0x7e) return std::nullopt;
            c = static_cast<char>(code);
            break;
          }
          // \b, \f, \n, \r, \t and any other escape end the text with none.
          default:
            return std::nullopt;
        }
      }
      // Raw control characters are refused as well as escaped ones.
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      out += c;
    }
    return out;
  }

 private:
  static unsigned hexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    // Setting bit 0x20 lowercases an ASCII letter, so 'B' and 'b' both give 11.
    return static_cast<unsigned>((c | 0x20) - 'a' + 10);
  }

  std::string_view json_;
  std::vector<jsmntok_t> tokens_;
};

// Printable ASCII without a quote (nor a backslash or a blank where the
// text is a path or a bridge line).
bool printable(std::string_view text, std::string_view banned) {
  // Bridge lines ban the backslash, the plugin's folder bans the blank, and a filled plugin line
  // bans nothing extra.
  if (text.empty() || text.size() > kLineMax) return false;
  for (char c : text) {
    if (c < ' ' || c > '~' || c == '"' || banned.find(c) != std::string_view::npos) return false;
  }
  return true;
}

bool bridgeLine(std::string_view line) { return printable(line, "\\"); }

void replaceAll(std::string& text, std::string_view slot, std::string_view value) {
  // The next search starts after the inserted value, so a value holding the slot is not replaced
  // again. For example, "lyrebird${pt_extension}" becomes "lyrebird.exe".
  for (std::size_t at = text.find(slot); at != std::string::npos; at = text.find(slot, at + value.size())) {
    text.replace(at, slot.size(), value);
  }
}

struct Plugin {
  std::string value;    // for Tor, the folder filled in
  std::string program;  // the file name in the bundle's folder

  // Its transports are the first word's, separated by commas.
  bool carries(std::string_view transport) const {
    // For "obfs4,meek_lite exec ...", names is the 15 characters before the blank. The loop tries
    // "obfs4" (comma at 5), then "meek_lite" (comma clamped to 15), and stops at 16.
    const std::string_view names = std::string_view(value).substr(0, value.find(' '));
    for (std::size_t at = 0; at <= names.size();) {
      const std::size_t comma = std::min(names.find(',', at), names.size());
      if (names.substr(at, comma - at) == transport) return true;
      at = comma + 1;
    }
    return false;
  }
};

// "ClientTransportPlugin <t1,t2> exec ${pt_path}<program>${pt_extension} [args]".
std::optional<Plugin> pluginOf(std::string line, std::string_view folderForTor) {
  if (line.compare(0, kPluginPrefix.size(), kPluginPrefix) != 0) return std::nullopt;
  line.erase(0, kPluginPrefix.size());
  // The line is a copy edited in place. ${pt_extension} is filled before the program name is cut
  // out, so the name carries ".exe".
  replaceAll(line, kExtensionSlot, kExtension);
  const std::size_t exec = line.find(kExec);
  if (exec == std::string::npos) return std::nullopt;
  const std::size_t pathAt = exec + kExec.size();
  if (line.compare(pathAt, kPathSlot.size(), kPathSlot) != 0) return std::nullopt;
  Plugin plugin;
  const std::size_t nameAt = pathAt + kPathSlot.size();
  // The name runs from after ${pt_path} to the next blank or the end. A slash, a backslash or a
  // '$', meaning another slot, refuses it, so it stays a plain file name in the bundle's folder.
  plugin.program = line.substr(nameAt, line.find(' ', nameAt) - nameAt);
  if (plugin.program.empty() || plugin.program.find_first_of("/\\$") != std::string::npos) return std::nullopt;
  // Only the ${pt_path} right after exec is filled. Any other left in the line refuses the plugin
  // in the check below.
  line.replace(pathAt, kPathSlot.size(), folderForTor);
  if (!printable(line, "") || line.find(kPathSlot) != std::string::npos) return std::nullopt;
  plugin.value = std::move(line);
  return plugin;
}

}  // namespace

std::optional<std::wstring> bundleFolder(std::wstring_view clientPath, std::wstring_view programFolder) {
  const std::size_t cut = clientPath.find_last_of(L"\\/");
  if (cut == std::wstring_view::npos) return std::nullopt;
  const std::wstring_view folder = clientPath.substr(0, cut + 1);
  const auto same = [](std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const wchar_t x = a[i] >= L'A' && a[i] <= L'Z' ? a[i] + 32 : a[i];
      const wchar_t y = b[i] >= L'A' && b[i] <= L'Z' ? b[i] + 32 : b[i];
      if (x != y && !((x == L'/' || x == L'\\') && (y == L'/' || y == L'\\'))) return false;
    }
    return true;
  };
  if (!same(folder, programFolder) && !same(folder, std::wstring(programFolder) + L"tor\\")) return std::nullopt;
  return std::wstring(folder) + std::wstring(kBundleFolderName.begin(), kBundleFolderName.end());
}

std::string folderForTor(std::wstring_view folder) {
  std::string ascii;
  for (wchar_t c : folder) {
    // A single blank, quote or non-ASCII character anywhere, as in C:\Program Files\, gives back
    // the relative name instead of the folder.
    if (c <= L' ' || c > L'~' || c == L'"') return std::string(kBundleFolderName);
    ascii += static_cast<char>(c);
  }
  return ascii;
}

std::string_view wayName(Way way) { return kWayNames[static_cast<std::size_t>(way)]; }

std::optional<Way> wayOfName(std::string_view name) {
  for (std::size_t i = 0; i < kWays; ++i) {
    if (kWayNames[i] == name) return static_cast<Way>(i);
  }
  return std::nullopt;
}

std::optional<TransportBundle> readTransportBundle(std::string_view json, std::string_view folderForTor) {
  // folderForTor is pasted straight before the program name. It therefore must be printable,
  // without blanks, and end in a backslash.
  if (json.size() > kTransportConfigMax || !printable(folderForTor, " ") || folderForTor.back() != '\\') {
    return std::nullopt;
  }
  // Notepad and other editors save UTF-8 with a byte-order mark in front.
  if (json.starts_with(kByteOrderMark)) json.remove_prefix(kByteOrderMark.size());
  Tokens tokens(json);
  if (!tokens.parse()) return std::nullopt;
  const std::optional<std::size_t> pluginsAt = tokens.member(0, "pluggableTransports", JSMN_OBJECT);
  const std::optional<std::size_t> bridgesAt = tokens.member(0, "bridges", JSMN_OBJECT);
  if (!pluginsAt || !bridgesAt) return std::nullopt;

  std::vector<Plugin> plugins;
  std::size_t i = *pluginsAt + 1;
  // The plugin entries' keys are ignored. A value that is not a string, or not a well-formed
  // plugin line, is skipped rather than failing the file.
  for (int n = 0; n < tokens.at(*pluginsAt).size && i + 1 < tokens.size(); ++n, i = tokens.after(i + 1)) {
    const std::optional<std::string> line = tokens.text(i + 1);
    std::optional<Plugin> plugin = line ? pluginOf(*line, folderForTor) : std::nullopt;
    if (plugin) plugins.push_back(std::move(*plugin));
  }

  TransportBundle bundle;
  for (const Plugin& plugin : plugins) bundle.plugins.push_back(plugin.value);
  // Starts at 1 to skip direct. An absent, wrongly typed or empty array under a way's name just
  // leaves that way out.
  for (std::size_t w = 1; w < kWays; ++w) {
    const std::optional<std::size_t> listAt = tokens.member(*bridgesAt, kWayNames[w], JSMN_ARRAY);
    if (!listAt || tokens.at(*listAt).size <= 0) continue;
    BridgeWay way{static_cast<Way>(w), {}, {}};
    bool whole = true;
    // Stops at the first bad element. One malformed bridge, a 65th bridge, or a bridge of another
    // transport than the first drops the whole way, not just that line.
    for (std::size_t at = *listAt + 1; at < tokens.after(*listAt) && whole; at = tokens.after(at)) {
      const std::optional<std::string> line = tokens.text(at);
      std::optional<BridgeLine> bridge = line && bridgeLine(*line) ? readBridgeLine(*line) : std::nullopt;
      whole = bridge && !bridge->transport.empty() && way.bridges.size() < kBridgesMax &&
              (way.bridges.empty() || bridge->transport == way.bridges.front().transport);
      if (whole) way.bridges.push_back(std::move(*bridge));
    }
    if (!whole) continue;
    // bridges is not empty here, since the array had elements and all were accepted.
    const std::string_view transport = way.bridges.front().transport;
    // The bridges of a way go through one transport, and a plugin must carry it.
    for (const Plugin& plugin : plugins) {
      // The first plugin in file order that carries the transport supplies the program. A way that
      // no plugin carries is dropped below.
      if (way.program.empty() && plugin.carries(transport)) way.program = plugin.program;
    }
    if (!way.program.empty()) bundle.ways.push_back(std::move(way));
  }
  // Plugins with no usable way count as no bundle at all.
  if (bundle.ways.empty()) return std::nullopt;
  return bundle;
}

}  // namespace relay
