#include "tests/e2e/real_tor/command_rewriter.h"

#include <algorithm>

#include "control/tor_control_words.h"
#include "tests/e2e/real_tor/control_quote.h"

namespace tor_face {

namespace {

constexpr std::string_view kPluginKey = "clienttransportplugin";

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}


}  // namespace

std::string rewrite_command(std::string_view line, const TransportHost& host) {
  const size_t name_end = std::min(line.find(' '), line.size());
  const std::string name = lower(line.substr(0, name_end));
  if (name != "setconf" && name != "resetconf") return std::string(line);

  // KEY[=VALUE] words, VALUE plain or quoted; each rewritten value replaces
  // its span, everything else is copied as it was.
  std::string out(line.substr(0, name_end));
  std::string_view rest = line.substr(name_end);
  while (!rest.empty()) {
    const size_t word_at = std::min(rest.find_first_not_of(' '), rest.size());
    out += rest.substr(0, word_at);
    rest.remove_prefix(word_at);
    const size_t key_end = std::min(rest.find_first_of(" ="), rest.size());
    const std::string_view key = rest.substr(0, key_end);
    out += key;
    rest.remove_prefix(key_end);
    if (rest.empty() || rest.front() != '=') continue;
    out += '=';
    rest.remove_prefix(1);
    std::string_view value_text = rest;
    std::optional<std::string> value;
    if (!rest.empty() && rest.front() == '"') {
      value = relay::takeQuoted(rest);
      // A quote that does not end: tor refuses the line; pass it on as it came.
      if (!value) return std::string(line);
    } else {
      const size_t end = std::min(rest.find(' '), rest.size());
      value = std::string(rest.substr(0, end));
      rest.remove_prefix(end);
    }
    value_text = value_text.substr(0, value_text.size() - rest.size());
    std::optional<std::string> rewritten;
    if (lower(key) == kPluginKey) rewritten = rewrite_plugin_value(*value, host);
    out += rewritten ? control_quoted(*rewritten) : std::string(value_text);
  }
  return out;
}

std::string CommandRewriter::feed(std::string_view bytes) {
  partial_.append(bytes);
  std::string out;
  size_t at = 0;
  for (size_t end; (end = partial_.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string_view line(partial_.data() + at, end - at);
    const std::string_view ending = !line.empty() && line.back() == '\r' ? "\r\n" : "\n";
    line.remove_suffix(ending.size() - 1);
    if (in_data_) {
      in_data_ = line != ".";
      out.append(partial_, at, end + 1 - at);
    } else if (!line.empty() && line.front() == '+') {
      in_data_ = true;
      out.append(partial_, at, end + 1 - at);
    } else {
      out += rewrite_command(line, host_);
      out += ending;
    }
  }
  partial_.erase(0, at);
  return out;
}

}  // namespace tor_face
