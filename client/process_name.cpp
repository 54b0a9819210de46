#include "client/process_name.h"

#include <string_view>

#include "win/ascii.h"

namespace relay {
namespace {

constexpr std::wstring_view kClientImage = L"TOR.EXE";

}  // namespace

bool isClientImage(const wchar_t* exeFile, std::size_t capacity) {
  std::size_t length = 0;
  while (length < capacity && exeFile[length] != L'\0') ++length;
  std::wstring_view name(exeFile, length);

  const auto cut = name.find_last_of(L"\\:");
  if (cut != std::wstring_view::npos) name.remove_prefix(cut + 1);

  if (name.size() != kClientImage.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (win::asciiUpper(name[i]) != kClientImage[i]) return false;
  }
  return true;
}

}  // namespace relay
