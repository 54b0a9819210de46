#include "relay/process_name.h"

#include <string_view>

namespace relay {
namespace {

constexpr std::wstring_view kClientImage = L"TOR.EXE";

// Only a-z change: other letters stay as they are whatever the locale.
constexpr wchar_t asciiUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? wchar_t(c - L'a' + L'A') : c; }

}  // namespace

bool isClientImage(const wchar_t* exeFile, std::size_t capacity) {
  std::size_t length = 0;
  while (length < capacity && exeFile[length] != L'\0') ++length;
  std::wstring_view name(exeFile, length);

  const auto cut = name.find_last_of(L"\\:");
  if (cut != std::wstring_view::npos) name.remove_prefix(cut + 1);

  if (name.size() != kClientImage.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (asciiUpper(name[i]) != kClientImage[i]) return false;
  }
  return true;
}

}  // namespace relay
