#include "relay/toolhelp_win.h"

namespace relay {
namespace {

constexpr DWORD kSnapshotContents = 15;  // processes, threads, heaps, modules
constexpr DWORD kAllAccess = 0x1F0FFF;
constexpr UINT kEndedExitCode = 0;

using CreateSnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
using WalkFn = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32W*);

struct ToolHelp {
  CreateSnapshotFn createSnapshot = nullptr;
  WalkFn first = nullptr;
  WalkFn next = nullptr;
  bool available() const { return createSnapshot && first && next; }
};

template <typename Fn>
Fn lookUp(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const ToolHelp& toolHelp() {
  static const ToolHelp functions = [] {
    ToolHelp t;
    if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
      t.createSnapshot = lookUp<CreateSnapshotFn>(kernel, "CreateToolhelp32Snapshot");
      t.first = lookUp<WalkFn>(kernel, "Process32FirstW");
      t.next = lookUp<WalkFn>(kernel, "Process32NextW");
    }
    return t;
  }();
  return functions;
}

}  // namespace

bool ToolHelpProcessList::takeSnapshot() {
  if (!toolHelp().available()) return false;
  snapshot_.reset(toolHelp().createSnapshot(kSnapshotContents, 0));
  return snapshot_.valid();
}

bool ToolHelpProcessList::fill(BOOL found, Entry& entry) {
  if (!found) return false;
  entry.processId = current_.th32ProcessID;
  entry.exeFile = current_.szExeFile;
  entry.capacity = MAX_PATH;
  return true;
}

bool ToolHelpProcessList::first(Entry& entry) {
  current_ = PROCESSENTRY32W{};
  current_.dwSize = sizeof current_;
  return fill(toolHelp().first(snapshot_.get(), &current_), entry);
}

bool ToolHelpProcessList::next(Entry& entry) { return fill(toolHelp().next(snapshot_.get(), &current_), entry); }

void ToolHelpProcessList::releaseSnapshot() { snapshot_.reset(); }

void ToolHelpProcessList::terminate(std::uint32_t processId) {
  KernelHandle process(OpenProcess(kAllAccess, TRUE, processId));
  if (process.valid()) TerminateProcess(process.get(), kEndedExitCode);
}

}  // namespace relay
