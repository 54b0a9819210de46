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

// Starts the client as a program, by its full path, without a console window
// and in its own folder, and keeps its process. Not through the shell: that
// would ask about a downloaded file, and wait on the answer.
LaunchResult launchClient(const std::wstring& path, win::KernelHandle& process);
ClientStatus clientStatus(const win::KernelHandle& process);

// Starts the system's registry console tool on an import, without a console.
// Returns no process and sets `error` when it could not be run.
win::KernelHandle startImport(const std::wstring& script, DWORD& error);
// What became of an import once waited for; one still running is ended, so
// that it cannot land later, out of order.
ImportResult importOutcome(const win::KernelHandle& tool, bool finished);

}  // namespace relay
