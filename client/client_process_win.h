#pragma once

#include <string>

#include "client/client_role.h"
#include "win/handles_win.h"

namespace relay {

// The client, started in its own folder with this command line, in a job of
// its own that does not end it when the program ends; its process and job kept.
LaunchResult launchClient(const std::wstring& path, const std::wstring& commandLine, win::KernelHandle& process,
                          win::KernelHandle& job);
ClientStatus clientStatus(const win::KernelHandle& process);

}  // namespace relay
