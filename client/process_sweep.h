#pragma once

#include <cstddef>
#include <cstdint>

#include "client/client_role.h"

namespace relay {

// The process list as the sweep sees it: a snapshot walked from first to last.
class ProcessList {
 public:
  struct Entry {
    std::uint32_t processId = 0;
    const wchar_t* exeFile = nullptr;  // not necessarily zero-ended
    std::size_t capacity = 0;
    std::uint32_t parentId = 0;
  };

  // False when the snapshot cannot be taken (its functions missing included).
  virtual bool takeSnapshot() = 0;
  virtual bool first(Entry& entry) = 0;
  virtual bool next(Entry& entry) = 0;
  virtual void releaseSnapshot() = 0;
  // Ends the process with exit code 0; true when it is ended or already gone.
  virtual bool terminate(std::uint32_t processId) = 0;

 protected:
  ~ProcessList() = default;
};

// Ends every process whose image is the relay client's, whoever started it,
// except this program itself, whatever its file is called.
SweepResult endClientProcesses(ProcessList& processes, std::uint32_t selfId);

}  // namespace relay
