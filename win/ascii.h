#pragma once

namespace win {

// Upper case for a-z only: names and access keys compare the same on every
// locale (no Turkish dotless I).
constexpr wchar_t asciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

}  // namespace win
