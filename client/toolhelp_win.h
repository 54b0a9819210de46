#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include "client/process_sweep.h"
#include "win/handles_win.h"

namespace relay {

// The process list through the ToolHelp functions, looked up by name in
// kernel32 at first use; without them the list is empty.
class ToolHelpProcessList final : public ProcessList {
 public:
  bool takeSnapshot() override;
  bool first(Entry& entry) override;
  bool next(Entry& entry) override;
  void releaseSnapshot() override;
  bool terminate(std::uint32_t processId) override;

 private:
  bool fill(BOOL found, Entry& entry);

  win::KernelHandle snapshot_;
  PROCESSENTRY32W current_{};
};

}  // namespace relay
