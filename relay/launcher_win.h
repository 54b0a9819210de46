#pragma once

#include <windows.h>

#include "relay/controller.h"

namespace relay {

// Starts the relay client hidden, without waiting for it.
void openClient(HWND owner);
// Runs the registry editor's silent import hidden, without waiting for it.
void importScript(Script script);

}  // namespace relay
