#include "client/process_sweep.h"

#include "client/process_name.h"

namespace relay {

SweepResult endClientProcesses(ProcessList& processes, std::uint32_t selfId) {
  SweepResult result;
  if (!processes.takeSnapshot()) {
    result.listed = false;
    return result;
  }
  ProcessList::Entry entry;
  for (bool more = processes.first(entry); more; more = processes.next(entry)) {
    if (entry.processId == selfId || entry.exeFile == nullptr) continue;
    if (isClientImage(entry.exeFile, entry.capacity) && !processes.terminate(entry.processId)) ++result.notEnded;
  }
  processes.releaseSnapshot();
  return result;
}

}  // namespace relay
