#include "skin/skin_ini.h"

#include <algorithm>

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
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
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
    const bool duplicate = std::any_of(ini.entries_.begin(), ini.entries_.end(),
                                       [&](const Entry& e) { return e.section == section && e.key == key; });
    if (duplicate || ini.entries_.size() >= kMaxEntries) return std::nullopt;
    ini.entries_.push_back({section, std::string(key), std::string(value), false});
  }
  return ini;
}

bool SkinIni::hasSection(std::string_view section) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.section == section && e.key.empty(); });
}

std::optional<std::string_view> SkinIni::take(std::string_view section, std::string_view key) {
  for (auto& e : entries_) {
    if (e.section != section || e.key != key || key.empty()) continue;
    e.taken = true;
    for (auto& s : entries_) {
      if (s.section == section && s.key.empty()) s.taken = true;
    }
    return std::string_view(e.value);
  }
  return std::nullopt;
}

bool SkinIni::allTaken() const {
  return std::all_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.taken; });
}

}  // namespace skin
