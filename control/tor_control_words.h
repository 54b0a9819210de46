#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The words of a control-port line: plain words, KEY=VALUE and KEY="QUOTED"
// with the escapes Tor writes (\\ \" \n \r \t and octal \NNN).
namespace relay {

struct ControlWord {
  std::string_view key;  // the whole word when it has no "="
  std::string value;
  bool hasValue = false;
};

// The words of `text`, separated by spaces; none when a quoted value does
// not end or a quote stands inside a plain word.
std::optional<std::vector<ControlWord>> controlWords(std::string_view text);

// The value of the first word named `key`, if it has one.
const std::string* wordValue(const std::vector<ControlWord>& words, std::string_view key);

// Takes `prefix` off the start of `text`, when it starts with it.
bool takePrefix(std::string_view& text, std::string_view prefix);

// A quoted string at the start of `text`, unescaped; `text` is left after it.
std::optional<std::string> takeQuoted(std::string_view& text);

// `text` as a quoted string, its quotes and backslashes escaped.
std::string quoted(std::string_view text);

}  // namespace relay
