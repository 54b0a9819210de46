#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skin {

// The skin description: [section] lines, key=value lines, ';' comment lines,
// blank lines.  Names are lower-case letters, digits, '.', '_' and '-'; a
// section or key appearing twice, a key before any section, or any other
// line makes the whole text invalid.
class SkinIni {
 public:
  static std::optional<SkinIni> parse(std::string_view text);

  bool hasSection(std::string_view section) const;
  // The value, marked as used; nullopt when absent.
  std::optional<std::string_view> take(std::string_view section, std::string_view key);
  // True when every key and every section has been asked for: anything
  // unknown means the text is not the format this program reads.
  bool allTaken() const;

 private:
  struct Entry {
    std::string section;
    std::string key;  // empty for the section line itself
    std::string value;
    bool taken = false;
  };
  // The entry of `key` in `section` (the section line for an empty key);
  // entries_.size() when there is none.
  std::size_t indexOf(std::string_view section, std::string_view key) const;
  std::vector<Entry> entries_;
};

}  // namespace skin
