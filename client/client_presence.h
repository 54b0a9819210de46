#pragma once

#include <cstdint>
#include <string_view>

#include "client/process_sweep.h"

namespace relay {

// This program as the process list shows it: its id and its image's file name.
struct ThisProgram {
  std::uint32_t processId = 0;
  std::wstring_view image;
};

// A leftover client: a process other than this program that runs the relay
// client's image and was not started by another running copy of this
// program (a process of the same image), whose client it is and stays.
// A list that cannot be taken counts as none running.
bool leftoverClientRunning(ProcessList& processes, const ThisProgram& self);
// True when the process with this id is a leftover client.
bool processIsLeftoverClient(ProcessList& processes, std::uint32_t processId, const ThisProgram& self);
// Ends every leftover client; another copy's client is left alone.
SweepResult endLeftoverClients(ProcessList& processes, const ThisProgram& self);

}  // namespace relay
