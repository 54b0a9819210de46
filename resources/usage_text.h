#pragma once

#include <string>

namespace texts {

// The maker's addresses, shown at the end of the usage text.
inline constexpr const wchar_t* kMakerWeb = L"https://www.example.org/";
inline constexpr const wchar_t* kMakerMail = L"quenvar@example.org";

// The six lines of the main window's usage text, joined by CRLF.
std::wstring usageText();

}  // namespace texts
