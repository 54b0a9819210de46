#include "resources/text_fill.h"

namespace relay {

void appendFilled(std::wstring& text, std::wstring_view pattern, std::initializer_list<std::wstring_view> args) {
  auto arg = args.begin();
  for (std::size_t at; arg != args.end() && (at = pattern.find(L'%')) != std::wstring_view::npos; ++arg) {
    text.append(pattern.substr(0, at)).append(*arg);
    pattern.remove_prefix(at + 1);
  }
  text.append(pattern);
}

std::wstring fill(std::wstring_view pattern, std::initializer_list<std::wstring_view> args) {
  std::wstring text;
  appendFilled(text, pattern, args);
  return text;
}

}  // namespace relay
