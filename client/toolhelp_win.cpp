#include "client/toolhelp_win.h"

#include "win/system_win.h"

namespace relay {
namespace {

// The walk reads the process list alone; the wider snapshot also fails where
// this one works (a 32-bit program on a 64-bit system, say).
constexpr DWORD kSnapshotContents = TH32CS_SNAPPROCESS;
// The system asks for a retry when the list changed while it was being taken.
constexpr int kSnapshotTries = 5;
constexpr UINT kEndedExitCode = 0;

using CreateSnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
using WalkFn = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32W*);

struct ToolHelp {
  CreateSnapshotFn createSnapshot = nullptr;
  WalkFn first = nullptr;
  WalkFn next = nullptr;
  bool available() const { return createSnapshot && first && next; }
};

const ToolHelp& toolHelp() {
  static const ToolHelp functions = [] {
    ToolHelp t;
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    t.createSnapshot = win::lateBound<CreateSnapshotFn>(kernel, "CreateToolhelp32Snapshot");
    t.first = win::lateBound<WalkFn>(kernel, "Process32FirstW");
    t.next = win::lateBound<WalkFn>(kernel, "Process32NextW");
    return t;
  }();
  return functions;
}

}  // namespace

bool ToolHelpProcessList::takeSnapshot() {
  if (!toolHelp().available()) return false;
  for (int attempt = 0; attempt < kSnapshotTries; ++attempt) {
    snapshot_.reset(toolHelp().createSnapshot(kSnapshotContents, 0));
    if (snapshot_.valid() || GetLastError() != ERROR_BAD_LENGTH) break;
  }
  return snapshot_.valid();
}

bool ToolHelpProcessList::fill(BOOL found, Entry& entry) {
  if (!found) return false;
  entry.processId = current_.th32ProcessID;
  entry.exeFile = current_.szExeFile;
  entry.capacity = MAX_PATH;
  entry.parentId = current_.th32ParentProcessID;
  return true;
}

bool ToolHelpProcessList::first(Entry& entry) {
  current_ = PROCESSENTRY32W{};
  current_.dwSize = sizeof current_;
  return fill(toolHelp().first(snapshot_.get(), &current_), entry);
}

bool ToolHelpProcessList::next(Entry& entry) { return fill(toolHelp().next(snapshot_.get(), &current_), entry); }

void ToolHelpProcessList::releaseSnapshot() { snapshot_.reset(); }

bool ToolHelpProcessList::terminate(std::uint32_t processId) {
  win::KernelHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
  // An unknown id: the process ended between the snapshot and now.
  if (!process.valid()) return GetLastError() == ERROR_INVALID_PARAMETER;
  return TerminateProcess(process.get(), kEndedExitCode) != FALSE;
}

}  // namespace relay
