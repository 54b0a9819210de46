#include "client/client_presence.h"

#include "client/process_name.h"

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

bool processRunsClient(ProcessList& processes, std::uint32_t processId) {
  if (!processes.takeSnapshot()) return false;
  bool client = false;
  ProcessList::Entry entry;
  for (bool more = processes.first(entry); more; more = processes.next(entry)) {
    if (entry.processId != processId) continue;
    client = entry.exeFile != nullptr && isClientImage(entry.exeFile, entry.capacity);
    break;
  }
  processes.releaseSnapshot();
  return client;
}

}  // namespace relay
