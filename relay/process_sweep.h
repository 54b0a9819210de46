#pragma once

#include <cstddef>
#include <cstdint>

namespace relay {

// The process list as the sweep sees it: a snapshot walked from first to last.
class ProcessList {
 public:
  struct Entry {
    std::uint32_t processId = 0;
    const wchar_t* exeFile = nullptr;  // not necessarily zero-ended
    std::size_t capacity = 0;
  };

  // False when the snapshot cannot be taken (its functions missing included).
  virtual bool takeSnapshot() = 0;
  virtual bool first(Entry& entry) = 0;
  virtual bool next(Entry& entry) = 0;
  virtual void releaseSnapshot() = 0;
  // Open with all access, end with exit code 0, release; failures are ignored.
  virtual void terminate(std::uint32_t processId) = 0;

 protected:
  ~ProcessList() = default;
};

// Ends every process whose image is the relay client's, whoever started it.
void endClientProcesses(ProcessList& processes);

}  // namespace relay
