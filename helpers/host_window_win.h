#pragma once

#include <windows.h>

#include <string_view>

#include "win/object_watcher.h"

namespace relay {

// The program's message loop as the rooms' waits use it: nothing waits
// without the program's messages handled meanwhile.
class HostWindow {
 public:
  // Waits for kernel objects, bounded, with the program's messages handled:
  // the index of the first signalled, or -1.
  virtual int waitForAny(const HANDLE* objects, DWORD count, DWORD timeoutMs) = 0;
  // The message loop tells `watcher` when `object` is signalled, once; none
  // stops the watcher's watch.
  virtual void watchObject(HANDLE object, win::ObjectWatcher& watcher) = 0;
  // The tray's tip says where the start stands; empty: the program's own tip.
  virtual void showStatus(std::wstring_view tip) = 0;

 protected:
  ~HostWindow() = default;
};

// Milliseconds left until `deadline` (GetTickCount64's), none once passed.
inline ULONGLONG msUntil(ULONGLONG deadline) {
  const ULONGLONG now = GetTickCount64();
  return now < deadline ? deadline - now : 0;
}

}  // namespace relay
