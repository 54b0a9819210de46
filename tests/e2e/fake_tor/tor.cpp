// Stand-in for the relay client: a windowless GUI program that waits until it
// is ended from outside. So that tests can see how it was launched, it first
// appends one line to "started.txt" beside itself:
//   show=<wShowWindow or -1 when not given> cwd=<current directory>
// and writes its arguments (the command line after its own name) to "args.txt".
// With a file "exit-code.txt" beside it, it ends at once with the number in
// that file instead, as a client that cannot start does. Otherwise it plays
// its ports as client_play.h says.
#include <algorithm>

#include "tests/e2e/fake_tor/client_play.h"

namespace {

using fake_tor::beside_self;
using fake_tor::utf8;

// The exit code asked for, or -1 to keep running.
int exit_at_once() {
  HANDLE f = CreateFileW(beside_self(L"exit-code.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return -1;
  char text[16] = {};
  DWORD got = 0;
  ReadFile(f, text, sizeof text - 1, &got, nullptr);
  CloseHandle(f);
  return atoi(text);
}

void record_start() {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  GetStartupInfoW(&si);
  int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : -1;
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  std::string line = "show=" + std::to_string(show) + " cwd=" + utf8(cwd) + "\r\n";

  HANDLE f = CreateFileW(beside_self(L"started.txt").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD put = 0;
  WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &put, nullptr);
  CloseHandle(f);
}

void record_arguments(const wchar_t* arguments) {
  const std::string text = utf8(arguments);
  HANDLE f = CreateFileW(beside_self(L"args.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD put = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
  CloseHandle(f);
}

// How many starts "started.txt" records.
int recorded_starts() {
  HANDLE f = CreateFileW(beside_self(L"started.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  char text[4096];
  DWORD got = 0;
  ReadFile(f, text, sizeof text, &got, nullptr);
  CloseHandle(f);
  return static_cast<int>(std::count(text, text + got, '\n'));
}

constexpr const wchar_t* kChildMark = L"--child";
// The hand-over is done once the child runs: it has recorded its start.
constexpr DWORD kChildStartMs = 5000;

// A copy of this program, marked as the child, hidden like the parent and
// given the same arguments.
void spawn_child(const wchar_t* arguments) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(self) + L"\" " + kChildMark + L" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const int before = recorded_starts();
  if (CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (DWORD waited = 0; recorded_starts() == before && waited < kChildStartMs; waited += 10) Sleep(10);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
  record_start();
  record_arguments(commandLine);
  const int code = exit_at_once();
  if (code >= 0) return code;
  const fake_tor::SocksPlay play = fake_tor::socks_play(fake_tor::PlayFile::beside_self());
  if (play.spawnChild && wcsstr(commandLine, kChildMark) == nullptr) {
    spawn_child(commandLine);
    return play.exitCode;
  }
  return fake_tor::serve_until_ended();
}
