#pragma once

#include <string>
#include <string_view>

namespace relay {

// A helper file is taken from the program's own folder when it is there, so a
// file planted in the current directory is never picked up instead; otherwise
// the bare name is left to the usual search.
std::wstring besideProgram(std::wstring_view programFolder, std::wstring_view name, bool existsThere);

// The registry editor's command line for a silent import of `script`.
std::wstring silentImportCommandLine(std::wstring_view script);

}  // namespace relay
