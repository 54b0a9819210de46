// The yardsticks for start-up, memory, idle and stop figures, built with the
// program's own flags. By default the least a tray program with a start
// message can do; with QUENVAR_BENCH_SAME_WORK it also does the work the
// program must do: tor.exe launched without a console, in.reg imported by
// reg.exe and waited for, the box; and on its stop button a process-only
// sweep of tor.exe, out.reg imported and waited for, the box; both switches
// with the settings locked among copies, the user's values kept in the
// registry and a note of the switch under way (baseline_settings_copy.h).
// It also lays out the usage text in the program's 宋体 face, as the program's hidden main
// window must at start, reads the LAN connection's own setting before the
// switch (to put it back at the stop), has it follow in.reg's proxy and reads
// it again to confirm, waits for the relay's port to answer the SOCKS5
// greeting and looks up who listens there, and follows Tor's bootstrap to
// 100 % on the control port it had the client open (baseline_tor_control.h)
// before its box.
#ifdef QUENVAR_BENCH_SAME_WORK
#include <winsock2.h>
#endif
#include <windows.h>
#include <shellapi.h>
#ifdef QUENVAR_BENCH_SAME_WORK
#include <iphlpapi.h>
#include <tlhelp32.h>
#include <wininet.h>
#endif

#include "resources/texts.h"
#ifdef QUENVAR_BENCH_SAME_WORK
#include "bench/baseline_settings_copy.h"
#include "bench/baseline_tor_control.h"
#include "resources/usage_text.h"
#endif

namespace {

constexpr UINT kTrayMessage = WM_APP + 1;

// The program's own start message by default, so that both lay out and draw
// the same Chinese text.
#ifdef QUENVAR_BENCH_LATIN
constexpr const wchar_t* kText = L"Started.";
constexpr const wchar_t* kCaption = L"Baseline";
#else
constexpr const wchar_t* kText = texts::kStarted;
constexpr const wchar_t* kCaption = texts::kCaptionInformation;
#endif

#ifdef QUENVAR_BENCH_SAME_WORK
// The same id as the program's stop button, which the bench driver clicks.
constexpr int kStopButtonId = 102;
constexpr const wchar_t* kClient = L"tor.exe";

// Beside the exe, as the program finds its files.
void besideExe(wchar_t* out, const wchar_t* name) {
  GetModuleFileNameW(nullptr, out, MAX_PATH);
  wchar_t* slash = out;
  for (wchar_t* p = out; *p; ++p)
    if (*p == L'\\') slash = p + 1;
  lstrcpynW(slash, name, MAX_PATH - static_cast<int>(slash - out));
}

// Started without a console, and waited for when asked to.
void run(const wchar_t* program, wchar_t* line, const wchar_t* folder, DWORD waitMs) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, folder, &startup, &info)) {
    return;
  }
  CloseHandle(info.hThread);
  if (waitMs) WaitForSingleObject(info.hProcess, waitMs);
  CloseHandle(info.hProcess);
}

wchar_t portFile[MAX_PATH];
wchar_t cookieFile[MAX_PATH];

// With a control port of its own, named in a file, and a cookie, as the
// program starts it; files of an earlier run go first.
void launchClient(HWND) {
  wchar_t path[MAX_PATH];
  besideExe(path, kClient);
  wchar_t folder[MAX_PATH];
  besideExe(folder, L"");
  besideExe(portFile, L"control-port.txt");
  besideExe(cookieFile, L"control-auth-cookie");
  DeleteFileW(portFile);
  DeleteFileW(cookieFile);
  wchar_t line[4 * MAX_PATH] = L"\"";
  lstrcatW(line, path);
  lstrcatW(line, L"\" ControlPort auto ControlPortWriteToFile \"");
  lstrcatW(line, portFile);
  lstrcatW(line, L"\" CookieAuthentication 1 CookieAuthFile \"");
  lstrcatW(line, cookieFile);
  lstrcatW(line, L"\"");
  run(path, line, folder, 0);
}

void importScript(const wchar_t* script) {
  wchar_t tool[MAX_PATH];
  GetSystemDirectoryW(tool, MAX_PATH);
  lstrcatW(tool, L"\\reg.exe");
  wchar_t path[MAX_PATH];
  besideExe(path, script);
  wchar_t line[MAX_PATH + 32] = L"reg.exe import \"";
  lstrcatW(line, path);
  lstrcatW(line, L"\"");
  run(tool, line, nullptr, 15000);
}

// Measures the usage text a character at a time, as wrapping Chinese text
// must, in the face the program's window is designed in.
void layOutUsageText(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  const int height = -MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 96);
  HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, texts::kMessageFontName);
  HGDIOBJ old = SelectObject(dc, font);
  const std::wstring text = texts::usageText();
  SIZE size{};
  for (size_t i = 0; i < text.size(); ++i) GetTextExtentPoint32W(dc, text.c_str() + i, 1, &size);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(hwnd, dc);
}

constexpr DWORD kServerChars = 512;

void readProxyServer(wchar_t (&server)[kServerChars]) {
  DWORD size = sizeof server;
  RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", L"ProxyServer",
               RRF_RT_REG_SZ, nullptr, server, &size);
}

// The LAN connection's flags, script, server and bypass.
struct Connection {
  INTERNET_PER_CONN_OPTIONW options[4] = {};
  INTERNET_PER_CONN_OPTION_LISTW list{};

  Connection() {
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[1].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
    options[2].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[3].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    list.dwSize = sizeof list;
    list.dwOptionCount = 4;
    list.pOptions = options;
  }
  void read() {
    DWORD size = sizeof list;
    InternetQueryOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size);
  }
  void write() { InternetSetOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof list); }
  // The strings a read got from WinINet, as the program frees its own.
  void release() {
    for (int i = 1; i < 4; ++i) GlobalFree(options[i].Value.pszValue);
  }
};

Connection userConnection;

void announceSettings() {
  InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
  InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0);
}

// The LAN connection told the proxy that in.reg put in place, the notices,
// and the setting read back as the confirmation that it took.
void followProxySetting() {
  wchar_t server[kServerChars] = {};
  readProxyServer(server);
  Connection relay;
  relay.options[0].Value.dwValue = PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY;
  relay.options[1].Value.pszValue = const_cast<wchar_t*>(L"");
  relay.options[2].Value.pszValue = server;
  relay.options[3].Value.pszValue = const_cast<wchar_t*>(L"");
  relay.write();
  Connection confirmed;
  confirmed.read();
  confirmed.release();
  announceSettings();
}

// The port after "127.0.0.1:" in the proxy setting, 0 when none.
u_short relayPort() {
  wchar_t server[kServerChars] = {};
  readProxyServer(server);
  const wchar_t* at = wcsstr(server, L"127.0.0.1:");
  return at ? static_cast<u_short>(_wtoi(at + 10)) : 0;
}

bool greetingAnswered(u_short port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool answered = false;
  if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    const char greeting[3] = {5, 1, 0};
    char answer[2] = {};
    answered = send(s, greeting, 3, 0) == 3 && recv(s, answer, 2, MSG_WAITALL) == 2 && answer[0] == 5 && answer[1] == 0;
  }
  closesocket(s);
  return answered;
}

// The system's table of listeners with their owners, read once as the
// program does after the greeting, IP Helper loaded for the call.
void lookUpListeners() {
  HMODULE library = LoadLibraryW(L"iphlpapi.dll");
  const auto get = reinterpret_cast<decltype(&GetExtendedTcpTable)>(
      reinterpret_cast<void*>(GetProcAddress(library, "GetExtendedTcpTable")));
  static char table[8192];
  DWORD size = sizeof table;
  if (get) get(table, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_LISTENER, 0);
  FreeLibrary(library);
}

// Tried every 20 ms for at most 20 s, as the program does.
void awaitRelay() {
  const u_short port = relayPort();
  if (port == 0) return;
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  for (int tries = 0; tries < 1000 && !greetingAnswered(port); ++tries) Sleep(20);
  lookUpListeners();
  baseline::followBootstrap(portFile, cookieFile);
}

void endClients() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snap, &entry); more; more = Process32NextW(snap, &entry)) {
    if (lstrcmpiW(entry.szExeFile, kClient) != 0) continue;
    if (HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID)) {
      TerminateProcess(p, 1);
      CloseHandle(p);
    }
  }
  CloseHandle(snap);
}
#endif

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
#ifdef QUENVAR_BENCH_SAME_WORK
  if (message == WM_COMMAND && LOWORD(wParam) == kStopButtonId) {
    endClients();
    {
      baseline::SettingsLock lock;
      baseline::lookAtSetting();
      baseline::noteSwitch(2);
      importScript(L"out.reg");
      baseline::putUserValuesBack();
      userConnection.write();
      announceSettings();
      baseline::clearNote();
      baseline::dropOwnKey();
    }
    baseline::lookAtSetting();
    MessageBoxW(hwnd, texts::kStopped, texts::kCaptionInformation, MB_OK | MB_ICONINFORMATION);
    return 0;
  }
#endif
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.lpszClassName = L"QuenvarBenchBaseline";
  if (!RegisterClassW(&wc)) return 1;
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Baseline", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 1;
#ifdef QUENVAR_BENCH_SAME_WORK
  CreateWindowExW(0, L"BUTTON", L"Stop", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 80, 24, hwnd,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStopButtonId)), instance, nullptr);
#endif

  NOTIFYICONDATAW icon{};
  icon.cbSize = sizeof icon;
  icon.hWnd = hwnd;
  icon.uID = 1;
  icon.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  icon.uCallbackMessage = kTrayMessage;
  icon.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  lstrcpynW(icon.szTip, texts::kProgramCaption, ARRAYSIZE(icon.szTip));
  Shell_NotifyIconW(NIM_ADD, &icon);

#ifdef QUENVAR_BENCH_SAME_WORK
  layOutUsageText(hwnd);
  {
    baseline::SettingsLock lock;
    launchClient(hwnd);
    baseline::keepUserValues();
    userConnection.read();
    importScript(L"in.reg");
    followProxySetting();
    baseline::clearNote();
  }
  awaitRelay();
#endif
  MessageBoxW(hwnd, kText, kCaption, MB_OK | MB_ICONINFORMATION);

  // Then waits in the tray like the program does.
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  Shell_NotifyIconW(NIM_DELETE, &icon);
  return 0;
}
