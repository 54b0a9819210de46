#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace win {

using LowerCase = void (*)(wchar_t* text, std::size_t length);

// The application's title from its executable's path: the file name (after the
// last backslash), cut before its first dot, lower-cased from its second
// character on by `lower`; the first character is kept as it is.
std::wstring applicationTitle(std::wstring_view exePath, LowerCase lower);

}  // namespace win
