#pragma once

#include <string>

#include "client/client_role.h"
#include "helpers/host_window_win.h"

namespace relay {

// The client's program run once more as `commandLine --verify-config`,
// hidden, in its own folder, what it prints caught in a temporary file;
// bounded in time and in size, with the program's messages handled meanwhile.
ConfigCheck verifyClientConfig(const std::wstring& path, const std::wstring& commandLine, HostWindow& window);

}  // namespace relay
