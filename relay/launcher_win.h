#pragma once

#include <windows.h>

#include <string>

#include "relay/controller.h"
#include "relay/helper_search.h"
#include "win/handles_win.h"

namespace relay {

// Files as the helper search asks about them.
class SystemFileSystem final : public FileSystem {
 public:
  bool isFile(const std::wstring& path) override;
  bool sameFile(const std::wstring& a, const std::wstring& b) override;
};

// The program's own folder and file, and the system search path.
ProgramPlace programPlace();

// Starts the client hidden through the shell's "open" verb and keeps its process.
LaunchResult launchClient(HWND owner, const std::wstring& path, win::KernelHandle& process);
ClientStatus clientStatus(const win::KernelHandle& process);

// Starts the registry editor (the one in the Windows folder) on a silent import.
// Returns no process and sets `error` when it could not be run.
win::KernelHandle startImport(const std::wstring& script, DWORD& error);
// What became of an import once waited for; one still running is ended, so
// that it cannot land later, out of order.
ImportResult importOutcome(const win::KernelHandle& editor, bool finished);

}  // namespace relay
