// Test probe: runs inside the Wine prefix of the program under test and lets
// the harness look at and poke its windows, processes and registry.
//
// Protocol: one command per line on stdin, fields separated by tabs, the
// first field the command, the others key=value. Every command is answered
// with exactly one UTF-8 JSON line on stdout: {"ok":true,...} or
// {"ok":false,"error":"..."}. Numbers (hwnd, msg, wparam...) are decimal or
// 0x-prefixed hex.
//
//   ping                                   the probe's own process id
//   windows [pid=|exe=] [class=] [title=]  top-level windows, in z-order
//   children hwnd=                         descendants, with control id and focus
//   window hwnd= / text hwnd=              one window / its WM_GETTEXT text
//   post|send hwnd= msg= [wparam=] [lparam=] [timeout=]
//   click hwnd=                            posts BM_CLICK
//   key hwnd= vk=                          posts WM_KEYDOWN and WM_KEYUP
//   procs / kill pid= [code=]              ToolHelp process list (with image paths) / TerminateProcess
//   start line= [cwd=]                     CreateProcessW of exactly that command line,
//                                          hidden and without a console; its process id
//   waitexit pid= [ms=]                    waits (milliseconds, default 0) for a process
//                                          that start started: whether it ended, its exit code
//   reg key= / regdel key= value=          values under HKCU / delete one
//   focus                                  foreground window, its active and focus window
//   endsession pid= phase=query|end [wparam=] [lparam=] [timeout=]
//                                          log-off messages to a process's windows
//   metrics                                screen size and work area
//   extent face= height= text=             a text's width in a font
//   tray                                   notification icons of Wine's standalone tray
//   xwindow hwnd=                          the X window Wine made for a window
//   regmsg name=                           RegisterWindowMessage's number for name
//   untray hwnd=                           removes a window's notification icons
//   guires pid=                            GDI, USER and kernel handle counts of a process
//   guard                                  denies every other process access to this one
//   iconframe path= size=                  the width of the frame Windows picks from an
//                                          exe's MAINICON for an icon of size pixels
//   refusingtray refuse=                   a notification area in front of the shell's
//                                          that refuses the next refuse= icon adds, then
//                                          passes every request on; answers how many it refused
//   exit
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>
#include <aclapi.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Args = std::map<std::string, std::wstring>;

std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), w.data(), n);
  return w;
}

// Minimal JSON writer: enough for flat objects and arrays of objects.
class Json {
 public:
  Json& open() { sep(); out_ += '{'; first_ = true; return *this; }
  Json& close() { out_ += '}'; first_ = false; return *this; }
  Json& arr(const char* k) { key(k); out_ += '['; first_ = true; return *this; }
  Json& end_arr() { out_ += ']'; first_ = false; return *this; }
  Json& obj(const char* k) { key(k); out_ += '{'; first_ = true; return *this; }
  Json& str(const char* k, const std::wstring& v) { key(k); quote(utf8(v)); return *this; }
  Json& str(const char* k, const std::string& v) { key(k); quote(v); return *this; }
  Json& num(const char* k, long long v) { key(k); out_ += std::to_string(v); return *this; }
  Json& unum(const char* k, unsigned long long v) { key(k); out_ += std::to_string(v); return *this; }
  Json& boolean(const char* k, bool v) { key(k); out_ += v ? "true" : "false"; return *this; }
  Json& rect(const char* k, const RECT& r) {
    key(k);
    out_ += "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
            std::to_string(r.right) + "," + std::to_string(r.bottom) + "]";
    return *this;
  }
  const std::string& text() const { return out_; }

 private:
  void sep() { if (!first_) out_ += ','; first_ = false; }
  void key(const char* k) { sep(); quote(k); out_ += ':'; }
  void quote(const std::string& s) {
    out_ += '"';
    for (unsigned char c : s) {
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
          if (c < 0x20) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\u%04x", c);
            out_ += buf;
          } else {
            out_ += (char)c;
          }
      }
    }
    out_ += '"';
  }
  std::string out_;
  bool first_ = true;
};

unsigned long long hval(HWND h) { return (unsigned long long)(uintptr_t)h; }

bool has(const Args& a, const char* k) { return a.count(k) != 0; }

long long number(const Args& a, const char* k, long long def = 0) {
  auto it = a.find(k);
  if (it == a.end() || it->second.empty()) return def;
  return (long long)wcstoull(it->second.c_str(), nullptr, 0);
}

HWND hwnd_arg(const Args& a) { return (HWND)(uintptr_t)number(a, "hwnd"); }

std::wstring stored_text(HWND h) {
  wchar_t buf[1024] = {};
  int n = InternalGetWindowText(h, buf, 1024);
  return std::wstring(buf, n > 0 ? n : 0);
}

std::wstring wnd_text(HWND h) {
  // WM_GETTEXT so that a control answers with what it shows; a window whose
  // thread is busy gets its stored text instead of holding the probe up.
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &len))
    return stored_text(h);
  std::wstring buf(len + 2, L'\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXT, (WPARAM)buf.size(), (LPARAM)buf.data(), SMTO_ABORTIFHUNG,
                           1000, &got))
    return stored_text(h);
  buf.resize(got);
  return buf;
}

std::wstring wnd_class(HWND h) {
  wchar_t buf[256] = {};
  GetClassNameW(h, buf, 256);
  return buf;
}

void window_fields(Json& j, HWND h) {
  DWORD pid = 0;
  DWORD tid = GetWindowThreadProcessId(h, &pid);
  RECT r{}, c{};
  GetWindowRect(h, &r);
  GetClientRect(h, &c);
  POINT o{0, 0};
  ClientToScreen(h, &o);
  RECT cs{o.x, o.y, o.x + c.right, o.y + c.bottom};
  j.unum("hwnd", hval(h))
      .num("pid", pid)
      .num("tid", tid)
      .str("class", wnd_class(h))
      .str("text", wnd_text(h))
      .boolean("visible", IsWindowVisible(h) != 0)
      .boolean("enabled", IsWindowEnabled(h) != 0)
      .rect("rect", r)
      .rect("client", cs)
      .unum("owner", hval(GetWindow(h, GW_OWNER)))
      .unum("parent", hval(GetAncestor(h, GA_PARENT)))
      .unum("style", (unsigned long)GetWindowLongW(h, GWL_STYLE))
      .unum("exstyle", (unsigned long)GetWindowLongW(h, GWL_EXSTYLE));
}

std::vector<DWORD> pids_of_exe(const std::wstring& exe) {
  std::vector<DWORD> pids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return pids;
  PROCESSENTRY32W pe{};
  pe.dwSize = sizeof pe;
  for (BOOL more = Process32FirstW(snap, &pe); more; more = Process32NextW(snap, &pe))
    if (lstrcmpiW(pe.szExeFile, exe.c_str()) == 0) pids.push_back(pe.th32ProcessID);
  CloseHandle(snap);
  return pids;
}

struct Filter {
  bool by_pid = false;
  std::vector<DWORD> pids;
  std::wstring cls, title;
  bool by_cls = false, by_title = false;
  bool matches(HWND h) const {
    // EnumWindows may still hand out a window that is being destroyed.
    if (!IsWindow(h)) return false;
    if (by_pid) {
      DWORD p = 0;
      GetWindowThreadProcessId(h, &p);
      if (std::find(pids.begin(), pids.end(), p) == pids.end()) return false;
    }
    if (by_cls && wnd_class(h) != cls) return false;
    if (by_title && wnd_text(h) != title) return false;
    return true;
  }
};

Filter filter_of(const Args& a) {
  Filter f;
  if (has(a, "pid")) { f.by_pid = true; f.pids.push_back((DWORD)number(a, "pid")); }
  if (has(a, "exe")) { f.by_pid = true; f.pids = pids_of_exe(a.at("exe")); }
  if (has(a, "class")) { f.by_cls = true; f.cls = a.at("class"); }
  if (has(a, "title")) { f.by_title = true; f.title = a.at("title"); }
  return f;
}

BOOL CALLBACK collect(HWND h, LPARAM p) {
  reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
  return TRUE;
}

std::vector<HWND> top_windows() {
  std::vector<HWND> v;
  EnumWindows(collect, (LPARAM)&v);
  return v;
}

std::vector<HWND> child_windows(HWND parent) {
  std::vector<HWND> v;
  EnumChildWindows(parent, collect, (LPARAM)&v);
  return v;
}

void cmd_windows(Json& j, const Args& a) {
  Filter f = filter_of(a);
  j.arr("windows");
  for (HWND h : top_windows()) {
    if (!f.matches(h)) continue;
    j.open();
    window_fields(j, h);
    j.close();
  }
  j.end_arr();
}

void cmd_children(Json& j, const Args& a) {
  HWND parent = hwnd_arg(a);
  if (!IsWindow(parent)) throw std::string("no such window");
  DWORD tid = GetWindowThreadProcessId(parent, nullptr);
  GUITHREADINFO gi{};
  gi.cbSize = sizeof gi;
  HWND focus = GetGUIThreadInfo(tid, &gi) ? gi.hwndFocus : nullptr;
  j.arr("children");
  for (HWND h : child_windows(parent)) {
    j.open();
    window_fields(j, h);
    j.num("id", GetDlgCtrlID(h)).boolean("focus", h == focus);
    j.close();
  }
  j.end_arr();
}

void cmd_text(Json& j, const Args& a) {
  HWND h = hwnd_arg(a);
  if (!IsWindow(h)) throw std::string("no such window");
  j.str("text", wnd_text(h));
}

void cmd_window(Json& j, const Args& a) {
  HWND h = hwnd_arg(a);
  j.boolean("exists", IsWindow(h) != 0);
  if (IsWindow(h)) {
    j.obj("window");
    window_fields(j, h);
    j.close();
  }
}

void cmd_post(Json& j, const Args& a) {
  BOOL ok = PostMessageW(hwnd_arg(a), (UINT)number(a, "msg"), (WPARAM)number(a, "wparam"),
                         (LPARAM)number(a, "lparam"));
  if (!ok) throw std::string("PostMessage failed");
  j.boolean("posted", true);
}

void cmd_send(Json& j, const Args& a) {
  DWORD_PTR res = 0;
  UINT timeout = (UINT)number(a, "timeout", 5000);
  BOOL ok = SendMessageTimeoutW(hwnd_arg(a), (UINT)number(a, "msg"), (WPARAM)number(a, "wparam"),
                                (LPARAM)number(a, "lparam"), SMTO_NORMAL, timeout, &res);
  j.boolean("answered", ok != 0).num("result", (long long)(intptr_t)res);
}

void cmd_click(Json& j, const Args& a) {
  if (!PostMessageW(hwnd_arg(a), BM_CLICK, 0, 0)) throw std::string("PostMessage failed");
  j.boolean("posted", true);
}

void cmd_key(Json& j, const Args& a) {
  HWND h = hwnd_arg(a);
  UINT vk = (UINT)number(a, "vk");
  UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  LPARAM down = 1 | (LPARAM)(scan << 16);
  LPARAM up = down | (1u << 30) | (1u << 31);
  if (!PostMessageW(h, WM_KEYDOWN, vk, down) || !PostMessageW(h, WM_KEYUP, vk, up))
    throw std::string("PostMessage failed");
  j.boolean("posted", true);
}

// The full image path, so that copies of one exe in different folders are
// told apart; empty when the process cannot be opened (gone, or a system one).
std::wstring image_path(DWORD pid) {
  HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!p) return {};
  wchar_t path[MAX_PATH * 2];
  DWORD size = MAX_PATH * 2;
  const BOOL ok = QueryFullProcessImageNameW(p, 0, path, &size);
  CloseHandle(p);
  return ok ? std::wstring(path, size) : std::wstring();
}

void cmd_procs(Json& j, const Args&) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) throw std::string("snapshot failed");
  PROCESSENTRY32W pe{};
  pe.dwSize = sizeof pe;
  j.arr("procs");
  for (BOOL more = Process32FirstW(snap, &pe); more; more = Process32NextW(snap, &pe)) {
    j.open().num("pid", pe.th32ProcessID).num("ppid", pe.th32ParentProcessID)
        .str("exe", std::wstring(pe.szExeFile)).str("path", image_path(pe.th32ProcessID)).close();
  }
  j.end_arr();
  CloseHandle(snap);
}

void cmd_kill(Json& j, const Args& a) {
  HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, (DWORD)number(a, "pid"));
  if (!p) throw std::string("OpenProcess failed");
  BOOL ok = TerminateProcess(p, (UINT)number(a, "code", 1));
  CloseHandle(p);
  if (!ok) throw std::string("TerminateProcess failed");
  j.boolean("killed", true);
}

// Every thread of a process held still: a program that hangs, deaf to
// whatever would make it end by itself.
void cmd_suspend(Json& j, const Args& a) {
  const DWORD pid = (DWORD)number(a, "pid");
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) throw std::string("snapshot failed");
  THREADENTRY32 te{};
  te.dwSize = sizeof te;
  int held = 0;
  for (BOOL more = Thread32First(snap, &te); more; more = Thread32Next(snap, &te)) {
    if (te.th32OwnerProcessID != pid) continue;
    HANDLE t = OpenThread(THREAD_SUSPEND_RESUME, FALSE, te.th32ThreadID);
    if (t && SuspendThread(t) != (DWORD)-1) ++held;
    if (t) CloseHandle(t);
  }
  CloseHandle(snap);
  if (held == 0) throw std::string("no thread suspended");
  j.num("suspended", held);
}

// Processes the probe started, kept open so that their exit codes can be read.
using ProcessHandle = std::unique_ptr<void, decltype(&CloseHandle)>;
std::map<DWORD, ProcessHandle>& started_processes() {
  static std::map<DWORD, ProcessHandle> started;
  return started;
}

void cmd_start(Json& j, const Args& a) {
  if (!has(a, "line")) throw std::string("line= missing");
  std::wstring line = a.at("line");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  const wchar_t* cwd = has(a, "cwd") ? a.at("cwd").c_str() : nullptr;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, cwd, &si, &pi))
    throw "CreateProcessW failed: " + std::to_string(GetLastError());
  CloseHandle(pi.hThread);
  started_processes().emplace(pi.dwProcessId, ProcessHandle(pi.hProcess, CloseHandle));
  j.num("pid", pi.dwProcessId);
}

void cmd_waitexit(Json& j, const Args& a) {
  const auto found = started_processes().find((DWORD)number(a, "pid"));
  if (found == started_processes().end()) throw std::string("no process of that pid was started here");
  const bool ended = WaitForSingleObject(found->second.get(), (DWORD)number(a, "ms")) == WAIT_OBJECT_0;
  j.boolean("exited", ended);
  DWORD code = 0;
  if (ended && GetExitCodeProcess(found->second.get(), &code)) j.unum("code", code);
}

void cmd_reg(Json& j, const Args& a) {
  auto it = a.find("key");
  if (it == a.end()) throw std::string("key= missing");
  HKEY k;
  LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, it->second.c_str(), 0, KEY_READ, &k);
  j.boolean("exists", rc == ERROR_SUCCESS);
  j.arr("values");
  if (rc == ERROR_SUCCESS) {
    for (DWORD i = 0;; ++i) {
      wchar_t name[512];
      DWORD nlen = 512, type = 0, dlen = 0;
      if (RegEnumValueW(k, i, name, &nlen, nullptr, &type, nullptr, &dlen) != ERROR_SUCCESS) break;
      std::vector<BYTE> data(dlen + 4, 0);
      nlen = 512;
      if (RegEnumValueW(k, i, name, &nlen, nullptr, &type, data.data(), &dlen) != ERROR_SUCCESS)
        break;
      j.open().str("name", std::wstring(name, nlen)).num("type", type);
      if (type == REG_DWORD && dlen >= 4) {
        j.unum("data", *reinterpret_cast<DWORD*>(data.data()));
      } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::wstring s(reinterpret_cast<wchar_t*>(data.data()), dlen / sizeof(wchar_t));
        while (!s.empty() && s.back() == L'\0') s.pop_back();
        j.str("data", s);
      } else {
        std::string hex;
        char b[4];
        for (DWORD n = 0; n < dlen; ++n) { snprintf(b, sizeof b, "%02x", data[n]); hex += b; }
        j.str("hex", hex);
      }
      j.close();
    }
    RegCloseKey(k);
  }
  j.end_arr();
}

void cmd_regdel(Json& j, const Args& a) {
  if (!has(a, "key") || !has(a, "value")) throw std::string("key= and value= needed");
  LONG rc = RegDeleteKeyValueW(HKEY_CURRENT_USER, a.at("key").c_str(), a.at("value").c_str());
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) throw std::string("RegDeleteKeyValue failed");
  j.boolean("deleted", rc == ERROR_SUCCESS);
}

// Sets a value under HKCU: dword=<n> or sz=<text>.
void cmd_regset(Json& j, const Args& a) {
  if (!has(a, "key") || !has(a, "value")) throw std::string("key= and value= needed");
  LONG rc;
  if (has(a, "dword")) {
    DWORD v = (DWORD)number(a, "dword");
    rc = RegSetKeyValueW(HKEY_CURRENT_USER, a.at("key").c_str(), a.at("value").c_str(), REG_DWORD, &v, sizeof v);
  } else if (has(a, "sz")) {
    const std::wstring& v = a.at("sz");
    rc = RegSetKeyValueW(HKEY_CURRENT_USER, a.at("key").c_str(), a.at("value").c_str(), REG_SZ, v.c_str(),
                         (DWORD)((v.size() + 1) * sizeof(wchar_t)));
  } else {
    throw std::string("dword= or sz= needed");
  }
  if (rc != ERROR_SUCCESS) throw std::string("RegSetKeyValue failed");
  j.boolean("set", true);
}

// Deletes a key under HKCU with everything in it.
void cmd_regdelkey(Json& j, const Args& a) {
  if (!has(a, "key")) throw std::string("key= needed");
  LONG rc = RegDeleteTreeW(HKEY_CURRENT_USER, a.at("key").c_str());
  if (rc == ERROR_SUCCESS) rc = RegDeleteKeyW(HKEY_CURRENT_USER, a.at("key").c_str());
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) throw std::string("RegDeleteTree failed");
  j.boolean("deleted", rc == ERROR_SUCCESS);
}

void cmd_focus(Json& j, const Args&) {
  HWND fg = GetForegroundWindow();
  j.unum("foreground", hval(fg));
  GUITHREADINFO gi{};
  gi.cbSize = sizeof gi;
  if (fg && GetGUIThreadInfo(GetWindowThreadProcessId(fg, nullptr), &gi)) {
    j.unum("active", hval(gi.hwndActive)).unum("focus", hval(gi.hwndFocus));
  }
}

// Sends the log-off query or notice to every top-level window of a process,
// the way the session manager does; each answer is reported.
void cmd_endsession(Json& j, const Args& a) {
  DWORD pid = (DWORD)number(a, "pid");
  std::wstring phase = has(a, "phase") ? a.at("phase") : L"query";
  UINT msg = phase == L"query" ? WM_QUERYENDSESSION : WM_ENDSESSION;
  WPARAM wp = (WPARAM)number(a, "wparam", 0);
  LPARAM lp = (LPARAM)number(a, "lparam", 0);
  UINT timeout = (UINT)number(a, "timeout", 60000);
  j.arr("answers");
  for (HWND h : top_windows()) {
    DWORD p = 0;
    GetWindowThreadProcessId(h, &p);
    if (p != pid) continue;
    DWORD_PTR res = 0;
    BOOL ok = SendMessageTimeoutW(h, msg, wp, lp, SMTO_NORMAL, timeout, &res);
    j.open().unum("hwnd", hval(h)).str("class", wnd_class(h)).boolean("answered", ok != 0)
        .num("result", (long long)(intptr_t)res).close();
  }
  j.end_arr();
}

void cmd_metrics(Json& j, const Args&) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  j.num("width", GetSystemMetrics(SM_CXSCREEN)).num("height", GetSystemMetrics(SM_CYSCREEN))
      .rect("work", work);
}

// The width of a text in a font, as a program of the prefix measures it.
void cmd_extent(Json& j, const Args& a) {
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontW((int)number(a, "height"), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           a.at("face").c_str());
  HGDIOBJ old = SelectObject(dc, font);
  const std::wstring& text = a.at("text");
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), (int)text.size(), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  j.num("width", size.cx);
}

// Under Wine without a desktop each notification icon is a child window of
// the standalone tray window, owned by Wine's explorer.
void cmd_tray(Json& j, const Args&) {
  j.arr("icons");
  for (HWND tray : top_windows()) {
    if (wnd_class(tray) != L"__winex11_standalone_tray") continue;
    for (HWND h : child_windows(tray)) {
      if (wnd_class(h) != L"__winex11_tray_icon") continue;
      j.open();
      window_fields(j, h);
      j.unum("tray", hval(tray)).boolean("tray_visible", IsWindowVisible(tray) != 0);
      j.close();
    }
  }
  j.end_arr();
}

// Wine keeps each window's X window id in a property: with it the harness
// can hand the keyboard focus to a window, as a window manager would.
void cmd_xwindow(Json& j, const Args& a) {
  HWND h = hwnd_arg(a);
  if (!IsWindow(h)) throw std::string("no such window");
  j.unum("xwindow", (unsigned long long)(uintptr_t)GetPropW(h, L"__wine_x11_whole_window"));
}

void cmd_regmsg(Json& j, const Args& a) {
  if (!has(a, "name")) throw std::string("name= missing");
  j.unum("msg", RegisterWindowMessageW(a.at("name").c_str()));
}

// Plays the shell losing an icon, as when the notification area is made
// anew. The shell lists no owner's icon ids: the small ones are tried.
void cmd_untray(Json& j, const Args& a) {
  HWND h = hwnd_arg(a);
  if (!IsWindow(h)) throw std::string("no such window");
  j.arr("removed");
  for (UINT id = 0; id < 256; ++id) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = h;
    data.uID = id;
    if (Shell_NotifyIconW(NIM_DELETE, &data)) j.open().num("id", id).close();
  }
  j.end_arr();
}

// Picks the frame as LoadImage does for the size, and reads its width from
// the frame itself (a PNG's header or a bitmap's).
void cmd_iconframe(Json& j, const Args& a) {
  const int size = (int)number(a, "size");
  HMODULE exe = LoadLibraryExW(a.at("path").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!exe) throw std::string("LoadLibraryEx failed");
  struct Unload {
    HMODULE m;
    ~Unload() { FreeLibrary(m); }
  } unload{exe};
  HRSRC group = FindResourceW(exe, L"MAINICON", RT_GROUP_ICON);
  if (!group) throw std::string("no MAINICON");
  auto* dir = (BYTE*)LockResource(LoadResource(exe, group));
  const int id = LookupIconIdFromDirectoryEx(dir, TRUE, size, size, LR_DEFAULTCOLOR);
  HRSRC frame = FindResourceW(exe, MAKEINTRESOURCEW(id), RT_ICON);
  if (!frame) throw std::string("no frame for the size");
  const BYTE* bits = (const BYTE*)LockResource(LoadResource(exe, frame));
  const bool png = SizeofResource(exe, frame) > 24 && memcmp(bits, "\x89PNG", 4) == 0;
  const long width = png ? (long)((bits[16] << 24) | (bits[17] << 16) | (bits[18] << 8) | bits[19])
                         : ((const BITMAPINFOHEADER*)bits)->biWidth;
  j.num("width", width).boolean("png", png).num("frames", ((const WORD*)dir)[2]);
}

// A stand-in for the shell's notification area at log-on: shell32 sends each
// Shell_NotifyIcon request as WM_COPYDATA (dwData the NIM_ code) to the first
// "Shell_TrayWnd" window it finds.
HWND refusing_tray = nullptr;
LONG refused_adds = 0;
LONG adds_to_refuse = 0;

HWND real_tray() {
  HWND h = nullptr;
  while ((h = FindWindowExW(nullptr, h, L"Shell_TrayWnd", nullptr)) != nullptr) {
    if (h != refusing_tray) return h;
  }
  return nullptr;
}

LRESULT CALLBACK refusing_tray_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) {
    const auto* data = (const COPYDATASTRUCT*)lp;
    if (data->dwData == NIM_ADD && InterlockedCompareExchange(&refused_adds, 0, 0) < adds_to_refuse) {
      InterlockedIncrement(&refused_adds);
      return FALSE;
    }
    HWND shell = real_tray();
    return shell ? SendMessageW(shell, WM_COPYDATA, wp, lp) : FALSE;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

DWORD WINAPI refusing_tray_thread(LPVOID ready) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = refusing_tray_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Shell_TrayWnd";
  RegisterClassW(&wc);
  refusing_tray = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"Shell_TrayWnd", L"", WS_POPUP, 0, 0, 0, 0,
                                  nullptr, nullptr, wc.hInstance, nullptr);
  SetEvent((HANDLE)ready);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}

void cmd_refusingtray(Json& j, const Args& a) {
  if (has(a, "refuse")) {
    if (!refusing_tray) {
      adds_to_refuse = (LONG)number(a, "refuse");
      HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
      CloseHandle(CreateThread(nullptr, 0, refusing_tray_thread, ready, 0, nullptr));
      WaitForSingleObject(ready, 5000);
      CloseHandle(ready);
    }
    if (!refusing_tray) throw std::string("no window");
  }
  j.num("refused", InterlockedCompareExchange(&refused_adds, 0, 0))
      .boolean("in_front", refusing_tray != nullptr && FindWindowExW(nullptr, nullptr, L"Shell_TrayWnd", nullptr) == refusing_tray);
}

template <typename Fn>
Fn ntdll_fn(const char* name) {
  HMODULE nt = GetModuleHandleW(L"ntdll.dll");
  return nt ? reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(nt, name))) : nullptr;
}

// The system's process list carries each process's handle count, also where
// GetProcessHandleCount answers 0 (Wine).
long long listed_handle_count(DWORD pid) {
  using QuerySystem = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
  auto query = ntdll_fn<QuerySystem>("NtQuerySystemInformation");
  if (!query) return -1;
  std::vector<BYTE> buf(1 << 20);
  ULONG need = 0;
  for (int tries = 0; tries < 4; ++tries) {
    LONG st = query(5 /* SystemProcessInformation */, buf.data(), (ULONG)buf.size(), &need);
    if (st == 0) break;
    if (tries == 3) return -1;
    buf.resize(std::max<size_t>(need + 65536, buf.size() * 2));
  }
  for (size_t off = 0;;) {
    auto* e = reinterpret_cast<SYSTEM_PROCESS_INFORMATION*>(buf.data() + off);
    if ((DWORD)(uintptr_t)e->UniqueProcessId == pid) return e->HandleCount;
    if (!e->NextEntryOffset) return -1;
    off += e->NextEntryOffset;
  }
}

// Wine keeps a process's GDI objects in a table that the process's PEB points
// to (as Windows does): live entries have a non-zero type. Entry layout as in
// Wine's ntgdi.h: object, owner, unique, type, flags, user pointer.
long long gdi_table_count(HANDLE process) {
  using QueryProcess = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
  auto query = ntdll_fn<QueryProcess>("NtQueryInformationProcess");
  PROCESS_BASIC_INFORMATION pbi{};
  if (!query || query(process, 0, &pbi, sizeof pbi, nullptr) != 0 || !pbi.PebBaseAddress) return -1;
#ifdef _WIN64
  const size_t table_at = 0xF8;
#else
  const size_t table_at = 0x94;
#endif
  void* table = nullptr;
  SIZE_T got = 0;
  if (!ReadProcessMemory(process, reinterpret_cast<BYTE*>(pbi.PebBaseAddress) + table_at, &table,
                         sizeof table, &got) || !table)
    return -1;
#pragma pack(push, 1)
  struct Entry { std::uint64_t object; std::uint32_t owner; std::uint16_t unique; std::uint8_t type, flags; std::uint64_t user; };
#pragma pack(pop)
  static_assert(sizeof(Entry) == 24, "GDI table entry");
  std::vector<Entry> entries(0x10000);
  if (!ReadProcessMemory(process, table, entries.data(), entries.size() * sizeof(Entry), &got))
    return -1;
  long long live = 0;
  for (const Entry& e : entries) live += e.type != 0;
  return live;
}

BOOL CALLBACK count_window(HWND h, LPARAM p) {
  auto* c = reinterpret_cast<std::pair<DWORD, long long>*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(h, &owner);
  if (owner == c->first) {
    ++c->second;
    EnumChildWindows(h, count_window, p);
  }
  return TRUE;
}

void cmd_guires(Json& j, const Args& a) {
  DWORD pid = (DWORD)number(a, "pid");
  HANDLE p = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!p) throw std::string("OpenProcess failed");
  DWORD handles = 0;
  BOOL have_handles = GetProcessHandleCount(p, &handles);
  std::pair<DWORD, long long> wins{pid, 0};
  EnumWindows(count_window, (LPARAM)&wins);
  j.num("gdi", GetGuiResources(p, GR_GDIOBJECTS))
      .num("user", GetGuiResources(p, GR_USEROBJECTS))
      .num("handles", have_handles ? (long long)handles : -1)
      .num("listed_handles", listed_handle_count(pid))
      .num("gdi_table", gdi_table_count(p))
      .num("windows", wins.second);
  CloseHandle(p);
}

// Makes this process one that others cannot open: an empty access list on
// the process object, so that a sweep's OpenProcess is refused.
void cmd_guard(Json& j, const Args&) {
  ACL empty;
  if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) throw std::string("InitializeAcl failed");
  DWORD rc = SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT,
                             DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                             nullptr, nullptr, &empty, nullptr);
  if (rc != ERROR_SUCCESS) throw std::string("SetSecurityInfo failed");
  j.boolean("guarded", true);
}

Args parse_args(const std::vector<std::string>& fields) {
  Args a;
  for (size_t i = 1; i < fields.size(); ++i) {
    auto eq = fields[i].find('=');
    if (eq == std::string::npos) a[fields[i]] = L"";
    else a[fields[i].substr(0, eq)] = wide(fields[i].substr(eq + 1));
  }
  return a;
}

bool read_line(HANDLE in, std::string& line) {
  static std::string pending;
  for (;;) {
    auto nl = pending.find('\n');
    if (nl != std::string::npos) {
      line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    char buf[4096];
    DWORD got = 0;
    if (!ReadFile(in, buf, sizeof buf, &got, nullptr) || got == 0) {
      line.swap(pending);
      pending.clear();
      return !line.empty();
    }
    pending.append(buf, got);
  }
}

void write_line(HANDLE out, const std::string& s) {
  std::string line = s + "\n";
  DWORD put;
  WriteFile(out, line.data(), (DWORD)line.size(), &put, nullptr);
  FlushFileBuffers(out);
}

}  // namespace

int wmain() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  using Handler = void (*)(Json&, const Args&);
  const std::map<std::string, Handler> handlers = {
      {"ping", [](Json& j, const Args&) { j.num("pid", GetCurrentProcessId()); }},
      {"windows", cmd_windows}, {"children", cmd_children}, {"text", cmd_text},
      {"window", cmd_window},   {"post", cmd_post},         {"send", cmd_send},
      {"click", cmd_click},     {"key", cmd_key},           {"procs", cmd_procs},
      {"kill", cmd_kill},       {"start", cmd_start},       {"waitexit", cmd_waitexit},
      {"suspend", cmd_suspend},
      {"reg", cmd_reg},           {"regdel", cmd_regdel},
      {"regset", cmd_regset},   {"regdelkey", cmd_regdelkey},
      {"focus", cmd_focus},
      {"endsession", cmd_endsession}, {"metrics", cmd_metrics}, {"tray", cmd_tray},
      {"extent", cmd_extent},
      {"xwindow", cmd_xwindow}, {"regmsg", cmd_regmsg},
      {"untray", cmd_untray}, {"guires", cmd_guires}, {"guard", cmd_guard},
      {"iconframe", cmd_iconframe}, {"refusingtray", cmd_refusingtray},
  };
  std::string line;
  while (read_line(in, line)) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    if (fields[0].empty()) continue;
    if (fields[0] == "exit") break;
    std::string reply;
    auto it = handlers.find(fields[0]);
    if (it == handlers.end()) {
      Json e;
      e.open().boolean("ok", false).str("error", "unknown command: " + fields[0]).close();
      reply = e.text();
    } else {
      Json body;
      body.open().boolean("ok", true);
      try {
        it->second(body, parse_args(fields));
        body.close();
        reply = body.text();
      } catch (const std::string& err) {
        Json e;
        e.open().boolean("ok", false).str("error", err).close();
        reply = e.text();
      }
    }
    write_line(out, reply);
  }
  return 0;
}
