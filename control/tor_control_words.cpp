/*
 * Splits control-port text into words and decodes Tor's quoted strings. controlWords walks a line,
 * taking plain words, KEY=VALUE and KEY="..." pairs, and passes quoted values to takeQuoted, which
 * moves the caller's view past the closing quote. wordValue then finds a key's value, and quoted
 * encodes in the other direction.
 */
#include "control/tor_control_words.h"

namespace relay {
namespace {

constexpr char kQuote = '"';
constexpr char kEscape = '\\';
// At most three octal digits per escape: \101 is one character, and \1012 is that character
// followed by '2'.
constexpr int kOctalDigitsMax = 3;

bool isOctal(char c) { return c >= '0' && c <= '7'; }

}  // namespace

bool takePrefix(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

std::string quoted(std::string_view text) {
  std::string out(1, kQuote);
  for (char c : text) {
    if (c == kQuote || c == kEscape) out += kEscape;
    out += c;
  }
  return out += kQuote;
}

std::optional<std::string> takeQuoted(std::string_view& text) {
  if (text.empty() || text.front() != kQuote) return std::nullopt;
  std::string value;
  // Starts after the opening quote; `text` is advanced only when the closing quote is found, so on
  // failure the caller's view is unchanged.
  for (std::size_t at = 1; at < text.size();) {
    const char c = text[at++];
    if (c == kQuote) {
      text.remove_prefix(at);
      return value;
    }
    if (c != kEscape) {
      value += c;
      continue;
    }
    // A backslash as the last character leaves the string unterminated.
    if (at == text.size()) break;
    const char escaped = text[at++];
    if (isOctal(escaped)) {
      int code = escaped - '0';
      for (int digits = 1; digits < kOctalDigitsMax && at < text.size() && isOctal(text[at]); ++digits) {
        code = code * 8 + (text[at++] - '0');
      }
      // \777 gives 511, more than a byte, and is rejected; \377 gives 255.
      if (code > 0xFF) return std::nullopt;
      value += static_cast<char>(code);
      continue;
    }
    switch (escaped) {
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 't':
        value += '\t';
        break;
      default:  // \\, \" and \' stand for themselves
        value += escaped;
        break;
    }
  }
  return std::nullopt;
}

std::optional<std::vector<ControlWord>> controlWords(std::string_view text) {
  std::vector<ControlWord> words;
  for (;;) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty()) return words;
    // A word ends at a space, an equals sign or a quote.
    const std::size_t wordEnd = text.find_first_of(" =\"");
    ControlWord word;
    word.key = text.substr(0, wordEnd);
    text.remove_prefix(word.key.size());
    // A quote right after a key, as in KEY"x", is malformed.
    if (!text.empty() && text.front() == kQuote) return std::nullopt;
    if (!text.empty() && text.front() == '=') {
      text.remove_prefix(1);
      word.hasValue = true;
      if (!text.empty() && text.front() == kQuote) {
        std::optional<std::string> quoted = takeQuoted(text);
        // After the closing quote, only a space or the end of the line may follow.
        if (!quoted || (!text.empty() && text.front() != ' ')) return std::nullopt;
        word.value = std::move(*quoted);
      } else {
        const std::string_view plain = text.substr(0, text.find(' '));
        if (plain.find(kQuote) != std::string_view::npos) return std::nullopt;
        word.value = plain;
        text.remove_prefix(plain.size());
      }
    }
    words.push_back(std::move(word));
  }
}

const std::string* wordValue(const std::vector<ControlWord>& words, std::string_view key) {
  for (const ControlWord& word : words) {
    // Words without "=" never match even when their key is equal; with duplicate keys the first
    // one wins.
    if (word.hasValue && word.key == key) return &word.value;
  }
  return nullptr;
}

}  // namespace relay
