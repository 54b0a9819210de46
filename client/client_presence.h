#pragma once

#include <cstdint>

#include "client/process_sweep.h"

namespace relay {

// True when a process other than this program runs the relay client's image.
// A list that cannot be taken counts as none running.
bool clientProcessRunning(ProcessList& processes, std::uint32_t selfId);
// True when the process with this id runs the relay client's image.
bool processRunsClient(ProcessList& processes, std::uint32_t processId);

}  // namespace relay
