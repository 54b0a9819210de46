// Stand-in for a console relay client, as Tor's own tor.exe is: appends
//   console-window=<1 when it has a console window, else 0> cwd=<current directory>
// to "started.txt" beside itself, then plays its ports as client_play.h says.
#include "tests/e2e/fake_tor/client_play.h"

int wmain() {
  wchar_t self[MAX_PATH] = {};
  const DWORD len = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring record(self, len);
  record = record.substr(0, record.find_last_of(L"\\/") + 1) + L"started.txt";

  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  const std::wstring line =
      std::wstring(L"console-window=") + (GetConsoleWindow() != nullptr ? L"1" : L"0") + L" cwd=" + cwd + L"\r\n";
  char utf8[4 * MAX_PATH + 64] = {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);

  HANDLE f = CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    DWORD put = 0;
    WriteFile(f, utf8, n > 0 ? static_cast<DWORD>(n - 1) : 0, &put, nullptr);
    CloseHandle(f);
  }
  return fake_tor::serve_until_ended();
}
