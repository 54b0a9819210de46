#pragma once

#include <windows.h>

namespace relay {

// Tells running programs through WinINet that the Internet settings changed,
// so that open browsers take the new proxy at once.
void announceInternetSettingsChanged();

}  // namespace relay
