#include "skin/skin_ini.h"

#include "skin/skin_text.h"

namespace skin {
namespace {

constexpr std::size_t kMaxText = 64 * 1024;
constexpr std::size_t kMaxName = 32;
constexpr std::size_t kMaxValue = 256;
constexpr std::size_t kMaxEntries = 512;

bool validName(std::string_view name) { return isValidName(name, kMaxName); }

// Printable ASCII only: the description never needs more, and it keeps
// control bytes and broken encodings out of font names.
bool printable(std::string_view s) {
  for (char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

}  // namespace

std::optional<SkinIni> SkinIni::parse(std::string_view text) {
  if (text.size() > kMaxText) return std::nullopt;
  SkinIni ini;
  std::string section;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    auto line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!printable(line)) return std::nullopt;
    line = trim(line);
    if (line.empty() || line.front() == ';') continue;

    if (line.front() == '[') {
      if (line.back() != ']') return std::nullopt;
      section = std::string(line.substr(1, line.size() - 2));
      if (!validName(section) || ini.hasSection(section) || ini.entries_.size() >= kMaxEntries) return std::nullopt;
      ini.entries_.push_back({section, {}, {}, false});
      continue;
    }
    const auto equals = line.find('=');
    if (section.empty() || equals == std::string_view::npos) return std::nullopt;
    const auto key = trim(line.substr(0, equals));
    const auto value = trim(line.substr(equals + 1));
    if (!validName(key) || value.size() > kMaxValue) return std::nullopt;
    if (ini.indexOf(section, key) != ini.entries_.size() || ini.entries_.size() >= kMaxEntries) return std::nullopt;
    ini.entries_.push_back({section, std::string(key), std::string(value), false});
  }
  return ini;
}

std::size_t SkinIni::indexOf(std::string_view section, std::string_view key) const {
  std::size_t i = 0;
  while (i < entries_.size() && (entries_[i].section != section || entries_[i].key != key)) ++i;
  return i;
}

bool SkinIni::hasSection(std::string_view section) const { return indexOf(section, {}) != entries_.size(); }

std::optional<std::string_view> SkinIni::take(std::string_view section, std::string_view key) {
  const std::size_t at = indexOf(section, key);
  if (key.empty() || at == entries_.size()) return std::nullopt;
  entries_[at].taken = true;
  entries_[indexOf(section, {})].taken = true;  // a key's section always comes before it
  return std::string_view(entries_[at].value);
}

bool SkinIni::allTaken() const {
  for (const Entry& e : entries_)
    if (!e.taken) return false;
  return true;
}

}  // namespace skin
