#include "browser/registry_script.h"

#include <string>
#include <string_view>

namespace relay {
namespace {

constexpr std::string_view kHeaders[] = {"Windows Registry Editor Version 5.00", "REGEDIT4"};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text as 8-bit characters: UTF-16 little-endian narrowed (anything past
// ASCII becomes '?'), 8-bit text as it is; byte-order marks dropped.
std::string narrowed(const std::uint8_t* head, std::size_t size) {
  std::string text;
  if (size >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
    for (std::size_t i = 2; i + 1 < size; i += 2) {
      text += (head[i + 1] == 0 && head[i] < 0x80) ? static_cast<char>(head[i]) : '?';
    }
    return text;
  }
  std::size_t start = 0;
  if (size >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) start = 3;
  text.assign(reinterpret_cast<const char*>(head) + start, size - start);
  return text;
}

}  // namespace

bool looksLikeRegistryScript(const std::uint8_t* head, std::size_t size) {
  const std::string text = narrowed(head, size);
  std::string_view rest = text;
  while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
  for (std::string_view header : kHeaders) {
    if (rest.substr(0, header.size()) != header) continue;
    const std::string_view after = rest.substr(header.size());
    // The header is the whole line.
    if (after.empty() || after.front() == '\r' || after.front() == '\n') return true;
  }
  return false;
}

}  // namespace relay
