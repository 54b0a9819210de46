#include "relay/process_sweep.h"

#include "relay/process_name.h"

namespace relay {

void endClientProcesses(ProcessList& processes) {
  if (!processes.takeSnapshot()) return;
  ProcessList::Entry entry;
  for (bool more = processes.first(entry); more; more = processes.next(entry)) {
    if (entry.exeFile != nullptr && isClientImage(entry.exeFile, entry.capacity)) {
      processes.terminate(entry.processId);
    }
  }
  processes.releaseSnapshot();
}

}  // namespace relay
