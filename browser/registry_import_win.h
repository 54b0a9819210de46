#pragma once

#include <windows.h>

#include <string>

#include "browser/scripts_role.h"
#include "win/handles_win.h"

namespace relay {

// Starts the system's registry console tool on an import, without a console.
// Returns no process and sets `error` when it could not be run.
win::KernelHandle startImport(const std::wstring& script, DWORD& error);
// What became of an import once waited for; one still running is ended, so
// that it cannot land later, out of order.
ImportResult importOutcome(const win::KernelHandle& tool, bool finished);

}  // namespace relay
