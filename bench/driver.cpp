// Timer inside the Wine session: launches programs and waits for their
// windows, so timings carry no Linux-to-Wine round trips. One command per
// stdin line (fields split by tabs), one answer line each: "ok ..." or "err ...".
//   launch <exe> <box class>  -> ok <pid> <tray ms> <box ms> <launch moment, performance-counter ms>
//   spawn <exe>               -> ok <pid>
//   dismiss <pid> <box class> -> ok
//   kill <pid>                -> ok
//   killname <exe name>       -> ok <count>
//   stop <pid> <client name> <window class> <box class>
//                             -> ok <clients ended ms> <proxy off ms> <box ms> <clients>
//   proxyoff                  -> ok   (browser proxy off, no kept copy of the user's values)
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

double nowMs() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return 1000.0 * static_cast<double>(c.QuadPart) / static_cast<double>(freq.QuadPart);
}

std::wstring className(HWND h) {
  wchar_t buf[256] = {};
  GetClassNameW(h, buf, 256);
  return buf;
}

DWORD pidOf(HWND h) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  return pid;
}

std::vector<HWND> topWindows() {
  std::vector<HWND> out;
  EnumWindows([](HWND h, LPARAM p) { reinterpret_cast<std::vector<HWND>*>(p)->push_back(h); return TRUE; },
              reinterpret_cast<LPARAM>(&out));
  return out;
}

std::vector<HWND> childWindows(HWND parent) {
  std::vector<HWND> out;
  EnumChildWindows(parent,
                   [](HWND h, LPARAM p) { reinterpret_cast<std::vector<HWND>*>(p)->push_back(h); return TRUE; },
                   reinterpret_cast<LPARAM>(&out));
  return out;
}

// Without a desktop, Wine shows each notification icon as a child window of
// its standalone tray window.
std::vector<HWND> trayIcons() {
  std::vector<HWND> out;
  for (HWND tray : topWindows()) {
    if (className(tray) != L"__winex11_standalone_tray") continue;
    for (HWND h : childWindows(tray))
      if (className(h) == L"__winex11_tray_icon") out.push_back(h);
  }
  return out;
}

HWND visibleBox(DWORD pid, const std::wstring& cls) {
  for (HWND h : topWindows())
    if (pidOf(h) == pid && IsWindowVisible(h) && className(h) == cls) return h;
  return nullptr;
}

bool contains(const std::vector<HWND>& v, HWND h) {
  for (HWND x : v)
    if (x == h) return true;
  return false;
}

std::wstring folderOf(const std::wstring& exe) { return exe.substr(0, exe.find_last_of(L"\\/")); }

bool start(const std::wstring& exe, PROCESS_INFORMATION& info) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  std::wstring cmd = L"\"" + exe + L"\"";
  std::wstring cwd = folderOf(exe);
  return CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd.c_str(), &si, &info) != 0;
}

std::vector<DWORD> pidsNamed(const std::wstring& name) {
  std::vector<DWORD> out;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return out;
  PROCESSENTRY32W pe{};
  pe.dwSize = sizeof pe;
  for (BOOL more = Process32FirstW(snap, &pe); more; more = Process32NextW(snap, &pe))
    if (lstrcmpiW(pe.szExeFile, name.c_str()) == 0) out.push_back(pe.th32ProcessID);
  CloseHandle(snap);
  return out;
}

std::string launch(const std::vector<std::wstring>& f) {
  if (f.size() < 3) return "err launch <exe> <box class>";
  const std::vector<HWND> before = trayIcons();
  PROCESS_INFORMATION info{};
  const double t0 = nowMs();
  if (!start(f[1], info)) return "err CreateProcess " + std::to_string(GetLastError());
  double tray = -1, box = -1;
  while ((tray < 0 || box < 0) && nowMs() - t0 < 60000) {
    if (tray < 0)
      for (HWND h : trayIcons())
        if (!contains(before, h)) tray = nowMs() - t0;
    if (box < 0 && visibleBox(info.dwProcessId, f[2])) box = nowMs() - t0;
    if (WaitForSingleObject(info.hProcess, 1) == WAIT_OBJECT_0) break;
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  char out[128];
  snprintf(out, sizeof out, "ok %lu %.2f %.2f %.3f", info.dwProcessId, tray, box, t0);
  return out;
}

std::string dismiss(const std::vector<std::wstring>& f) {
  if (f.size() < 3) return "err dismiss <pid> <box class>";
  HWND box = visibleBox(wcstoul(f[1].c_str(), nullptr, 10), f[2]);
  if (!box) return "err no box";
  HWND ok = GetDlgItem(box, IDOK);
  if (!ok) return "err no OK button";
  PostMessageW(ok, BM_CLICK, 0, 0);
  for (int i = 0; i < 5000 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(1);
  return IsWindow(box) && IsWindowVisible(box) ? "err box stayed" : "ok";
}

std::string kill(const std::vector<std::wstring>& f) {
  if (f.size() < 2) return "err kill <pid>";
  HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, wcstoul(f[1].c_str(), nullptr, 10));
  if (!p) return "ok";
  TerminateProcess(p, 1);
  WaitForSingleObject(p, 10000);
  CloseHandle(p);
  return "ok";
}

std::string killName(const std::vector<std::wstring>& f) {
  if (f.size() < 2) return "err killname <exe name>";
  int n = 0;
  for (DWORD pid : pidsNamed(f[1])) {
    HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (!p) continue;
    TerminateProcess(p, 1);
    WaitForSingleObject(p, 10000);
    CloseHandle(p);
    ++n;
  }
  return "ok " + std::to_string(n);
}

std::string spawn(const std::vector<std::wstring>& f) {
  if (f.size() < 2) return "err spawn <exe>";
  PROCESS_INFORMATION info{};
  if (!start(f[1], info)) return "err CreateProcess " + std::to_string(GetLastError());
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return "ok " + std::to_string(info.dwProcessId);
}

constexpr int kStopButtonId = 102;
constexpr const wchar_t* kInternetSettings = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// The stop button anywhere inside the program's window of class `cls`.
HWND stopButton(DWORD pid, const std::wstring& cls) {
  for (HWND top : topWindows()) {
    if (pidOf(top) != pid || className(top) != cls) continue;
    for (HWND h : childWindows(top))
      if (GetDlgCtrlID(h) == kStopButtonId) return h;
  }
  return nullptr;
}

bool proxyEnabled() {
  DWORD value = 0, size = sizeof value;
  return RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, L"ProxyEnable", RRF_RT_REG_DWORD, nullptr, &value,
                      &size) == ERROR_SUCCESS &&
         value != 0;
}

std::string proxyOff() {
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kInternetSettings, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return "err Internet Settings";
  const DWORD off = 0;
  RegSetValueExW(key, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
  RegCloseKey(key);
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quenvar\\SavedProxySettings");
  return "ok";
}

// Times from the click to: every client ended, the browser's proxy off, the
// stop box shown.
std::string stop(const std::vector<std::wstring>& f) {
  if (f.size() < 5) return "err stop <pid> <client name> <window class> <box class>";
  const DWORD pid = wcstoul(f[1].c_str(), nullptr, 10);
  HWND button = stopButton(pid, f[3]);
  if (!button) return "err no stop button";
  if (!proxyEnabled()) return "err proxy not on before the stop";
  std::vector<HANDLE> clients;
  for (DWORD id : pidsNamed(f[2]))
    if (HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, id)) clients.push_back(p);
  if (clients.empty() || clients.size() > MAXIMUM_WAIT_OBJECTS) return "err client count";
  const double t0 = nowMs();
  PostMessageW(button, BM_CLICK, 0, 0);
  double ended = -1, off = -1, box = -1;
  while ((ended < 0 || off < 0 || box < 0) && nowMs() - t0 < 30000) {
    if (ended < 0 &&
        WaitForMultipleObjects(static_cast<DWORD>(clients.size()), clients.data(), TRUE, 0) != WAIT_TIMEOUT)
      ended = nowMs() - t0;
    if (off < 0 && !proxyEnabled()) off = nowMs() - t0;
    if (box < 0 && visibleBox(pid, f[4])) box = nowMs() - t0;
    Sleep(1);
  }
  for (HANDLE p : clients) CloseHandle(p);
  if (ended < 0 || off < 0 || box < 0) return "err not all seen within 30 s";
  char out[128];
  snprintf(out, sizeof out, "ok %.2f %.2f %.2f %zu", ended, off, box, clients.size());
  return out;
}

std::vector<std::wstring> split(const std::wstring& line) {
  std::vector<std::wstring> out(1);
  for (wchar_t c : line) {
    if (c == L'\t') out.emplace_back();
    else if (c != L'\r' && c != L'\n') out.back() += c;
  }
  return out;
}

}  // namespace

int wmain() {
  char raw[4096];
  while (fgets(raw, sizeof raw, stdin)) {
    wchar_t wide[4096];
    const int n = MultiByteToWideChar(CP_UTF8, 0, raw, -1, wide, 4096);
    if (n <= 0) continue;
    const std::vector<std::wstring> f = split(wide);
    const std::wstring& cmd = f[0];
    std::string reply;
    if (cmd == L"exit") break;
    if (cmd == L"ping") reply = "ok";
    else if (cmd == L"launch") reply = launch(f);
    else if (cmd == L"spawn") reply = spawn(f);
    else if (cmd == L"dismiss") reply = dismiss(f);
    else if (cmd == L"kill") reply = kill(f);
    else if (cmd == L"killname") reply = killName(f);
    else if (cmd == L"stop") reply = stop(f);
    else if (cmd == L"proxyoff") reply = proxyOff();
    else reply = "err unknown command";
    printf("%s\n", reply.c_str());
    fflush(stdout);
  }
  return 0;
}
