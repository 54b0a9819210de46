#pragma once

#include <string_view>

namespace relay {

// Whether a program that reads its command line in the system's ANSI code
// page (as Tor for Windows does) gets `text` back as it is: every character
// converts without a best-fit stand-in and returns unchanged.
bool readableInAnsi(std::wstring_view text);

}  // namespace relay
