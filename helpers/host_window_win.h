#pragma once

#include <windows.h>

#include <string_view>

namespace relay {

// The program's message loop as the rooms' waits use it: nothing waits
// without the program's messages handled meanwhile.
class HostWindow {
 public:
  // Waits for kernel objects, bounded, with the program's messages handled:
  // the index of the first signalled, or -1.
  virtual int waitForAny(const HANDLE* objects, DWORD count, DWORD timeoutMs) = 0;
  // The message loop tells the controller when this object is signalled;
  // none stops watching.
  virtual void watchObject(HANDLE object) = 0;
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
