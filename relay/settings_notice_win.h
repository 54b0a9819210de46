#pragma once

#include <windows.h>

namespace relay {

// A DLL from the system folder only, never from beside the program.
HMODULE loadSystemLibrary(const wchar_t* name);

// Tells running programs through WinINet that the Internet settings changed,
// so that open browsers take the new proxy at once.
void announceInternetSettingsChanged();

}  // namespace relay
