#include "relay/client_presence.h"

#include "relay/process_name.h"

namespace relay {

bool clientProcessRunning(ProcessList& processes, std::uint32_t selfId) {
  if (!processes.takeSnapshot()) return false;
  bool found = false;
  ProcessList::Entry entry;
  for (bool more = processes.first(entry); more && !found; more = processes.next(entry)) {
    found = entry.processId != selfId && entry.exeFile != nullptr && isClientImage(entry.exeFile, entry.capacity);
  }
  processes.releaseSnapshot();
  return found;
}

}  // namespace relay
