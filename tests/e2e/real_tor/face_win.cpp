// The real Linux tor's Windows face for the end-to-end tests. Wine starts a
// Linux program without a Windows process that could be waited on or ended,
// so the program under test starts this instead, under the name tor.exe: it
// starts the Linux tor with its own arguments (Windows paths made Linux
// ones), takes ownership of it over the control port, so that tor exits as
// soon as this face ends however it ends, and ends itself when tor exits.
//
// A Windows process id given as __OwningControllerProcess means nothing to
// the Linux tor: the face watches that process itself and ends with it.
//
// The program's control port goes through the face: tor tells the face its
// port, and the face writes a loopback port of its own into the file the
// program named with ControlPortWriteToFile and relays each connection to
// it, so that ClientTransportPlugin lines naming the bundle's lyrebird.exe
// can be made Linux ones on the way (transport_plugin.h). Lines given on
// the command line or in the torrc are made so too.
//
// Beside it, "real-tor.txt" names the Linux tor ("tor=/usr/sbin/tor") and,
// when not Debian's, the transports behind lyrebird.exe
// ("obfs4proxy=…", "snowflake-client=…"). Its own files (control port,
// cookie, translated torrc and "face.log") go to "tor-face\<process id>\"
// beside it; the scripts standing for lyrebird.exe to
// "%TEMP%\quenvar-face-<process id>\".
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/real_tor/control_link_win.h"
#include "tests/e2e/real_tor/control_relay_win.h"
#include "tests/e2e/real_tor/face_files_win.h"
#include "tests/e2e/real_tor/launch_plan.h"
#include "tests/e2e/real_tor/transport_scripts_win.h"

namespace {

using tor_face::ControlLink;
using tor_face::FileHandle;
using tor_face::exists;
using tor_face::read_file;
using tor_face::utf8;
using tor_face::wide;
using tor_face::write_file;

// Exit codes, each a step that failed.
enum Failure : int {
  kNoSettings = 2,
  kNoTorrc = 3,
  kLaunchFailed = 4,
  kNoControlPort = 5,
  kRefused = 6,
  kNoRelay = 7,
};

constexpr unsigned kPortFileWaitMs = 30000;
constexpr unsigned kConnectWaitMs = 10000;
constexpr unsigned kPollMs = 50;
constexpr size_t kCookieBytes = 32;

// Wine's own path conversions: through the prefix's dosdevices and back.
using UnixNameOf = char*(CDECL*)(const wchar_t*);
using DosNameOf = wchar_t*(CDECL*)(const char*);

std::wstring own_folder() {
  wchar_t path[MAX_PATH] = {};
  DWORD len = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring file(path, len);
  return file.substr(0, file.find_last_of(L"\\/"));
}

class FaceLog {
 public:
  explicit FaceLog(std::wstring path) : path_(std::move(path)) {}
  void say(const std::string& line) const { write_file(path_, line + "\r\n", OPEN_ALWAYS); }

 private:
  std::wstring path_;
};

// "key=value" lines.
std::map<std::string, std::string> read_settings(const std::wstring& path) {
  std::map<std::string, std::string> settings;
  std::string text;
  if (!read_file(path, text)) return settings;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    if (eq != std::string::npos) settings[line.substr(0, eq)] = line.substr(eq + 1);
    at = end + 1;
  }
  return settings;
}

// A torrc where a user would put it: beside the program, or in its tor\ folder.
std::optional<std::wstring> torrc_beside(const std::wstring& folder) {
  std::vector<std::wstring> places = {folder + L"\\torrc", folder + L"\\tor\\torrc"};
  const std::wstring name = folder.substr(folder.find_last_of(L"\\/") + 1);
  if (CompareStringOrdinal(name.c_str(), -1, L"tor", -1, TRUE) == CSTR_EQUAL)
    places.push_back(folder.substr(0, folder.find_last_of(L"\\/")) + L"\\torrc");
  for (const auto& place : places)
    if (exists(place)) return place;
  return std::nullopt;
}


// One argument quoted the way the command line is split again.
std::wstring quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
    } else if (c == L'"') {
      out.append(slashes * 2 + 1, L'\\');
      slashes = 0;
    } else {
      out.append(slashes, L'\\');
      slashes = 0;
    }
    if (c != L'\\') out += c;
  }
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

bool launch(const std::wstring& program, const std::vector<std::wstring>& args) {
  std::wstring line = quoted(program);
  for (const auto& arg : args) line += L" " + quoted(arg);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  // Wine hands back no process for a Linux program; close whatever came.
  FileHandle process(pi.hProcess), thread(pi.hThread);
  return true;
}

// The port tor wrote ("PORT=127.0.0.1:N" and a line end), or 0.
int wait_port(const std::wstring& port_file) {
  for (unsigned waited = 0; waited < kPortFileWaitMs; waited += kPollMs) {
    std::string text;
    size_t at;
    if (read_file(port_file, text) && (at = text.find("PORT=")) != std::string::npos &&
        text.find('\n', at) != std::string::npos) {
      size_t colon = text.rfind(':', text.find('\n', at));
      if (colon != std::string::npos && colon > at) return std::atoi(text.c_str() + colon + 1);
    }
    Sleep(kPollMs);
  }
  return 0;
}

std::string cookie_hex(const std::wstring& cookie_file) {
  std::string raw;
  if (!read_file(cookie_file, raw) || raw.size() != kCookieBytes) return "";
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : raw) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

std::optional<std::string> unix_name(UnixNameOf unix_name_of, const std::wstring& path) {
  char* name = unix_name_of(path.c_str());
  if (!name) return std::nullopt;
  std::string out = name;
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

tor_face::DriveRoot drive_roots(UnixNameOf unix_name_of) {
  return [unix_name_of](wchar_t drive) -> std::optional<std::wstring> {
    const std::optional<std::string> folder = unix_name(unix_name_of, {drive, L':', L'\\'});
    return folder ? std::optional<std::wstring>(wide(*folder)) : std::nullopt;
  };
}

std::optional<std::string> dos_name(DosNameOf dos_name_of, const std::string& path) {
  wchar_t* name = dos_name_of(path.c_str());
  if (!name) return std::nullopt;
  std::wstring out = name;
  HeapFree(GetProcessHeap(), 0, name);
  // Wine may name it as an NT path; Windows names it plainly.
  for (const wchar_t* prefix : {L"\\\\?\\", L"\\??\\"})
    if (out.rfind(prefix, 0) == 0) out.erase(0, wcslen(prefix));
  return utf8(out);
}

// Tor's way: written whole under another name, then put in place.
bool write_port_file(const std::wstring& path, int port) {
  const std::wstring fresh = path + L".tmp";
  return write_file(fresh, "PORT=127.0.0.1:" + std::to_string(port) + "\r\n") &&
         MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::wstring temp_folder() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD len = GetTempPathW(MAX_PATH + 1, path);
  return std::wstring(path, len <= MAX_PATH ? len : 0);
}

std::string joined(const std::vector<std::wstring>& args) {
  std::string out;
  for (const auto& arg : args) out += " " + utf8(quoted(arg));
  return out;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  const std::wstring folder = own_folder();
  const std::wstring work_root = folder + L"\\tor-face";
  const std::wstring work = work_root + L"\\" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(work_root.c_str(), nullptr);
  CreateDirectoryW(work.c_str(), nullptr);
  const FaceLog log(work + L"\\face.log");

  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> given(argv + (argc > 0 ? 1 : 0), argv + argc);
  LocalFree(argv);
  log.say("given:" + joined(given));

  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto unix_name_of = reinterpret_cast<UnixNameOf>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, "wine_get_unix_file_name")));
  auto dos_name_of = reinterpret_cast<DosNameOf>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, "wine_get_dos_file_name")));
  auto settings = read_settings(folder + L"\\real-tor.txt");
  if (!unix_name_of || !dos_name_of || settings["tor"].empty()) {
    log.say("no Wine path conversions or no tor= in real-tor.txt");
    return kNoSettings;
  }
  wchar_t* dos_tor = dos_name_of(settings["tor"].c_str());
  if (!dos_tor) return kNoSettings;
  const std::wstring tor_program = dos_tor;
  HeapFree(GetProcessHeap(), 0, dos_tor);

  tor_face::LinuxTransports transports;
  if (!settings["obfs4proxy"].empty()) transports.obfs4proxy = settings["obfs4proxy"];
  if (!settings["snowflake-client"].empty()) transports.snowflake_client = settings["snowflake-client"];
  tor_face::TransportScripts scripts(
      temp_folder() + L"quenvar-face-" + std::to_wstring(GetCurrentProcessId()), transports,
      [unix_name_of](const std::wstring& path) { return unix_name(unix_name_of, path); },
      [&log](const std::string& line) { log.say(line); });
  const tor_face::TransportHost host = scripts.host();
  const auto plugins = [&host](const std::wstring& value) -> std::optional<std::wstring> {
    const auto rewritten = tor_face::rewrite_plugin_value(utf8(value), host);
    return rewritten ? std::optional<std::wstring>(wide(*rewritten)) : std::nullopt;
  };

  const tor_face::OwnFiles own{work + L"\\control-port", work + L"\\cookie", work + L"\\torrc"};
  const auto roots = drive_roots(unix_name_of);
  const tor_face::LaunchPlan plan = tor_face::plan_launch(given, torrc_beside(folder), own, roots, plugins);
  if (plan.torrc) {
    std::string text;
    if (!read_file(*plan.torrc, text) ||
        !write_file(own.torrc_copy,
                    utf8(tor_face::translate_paths(wide(tor_face::rewrite_torrc_plugins(text, host)), roots)))) {
      log.say("cannot copy the torrc " + utf8(*plan.torrc));
      return kNoTorrc;
    }
  }
  // A port file of an earlier client would name a port nobody holds now.
  DeleteFileW(plan.port_file.c_str());
  if (plan.program_port_file) DeleteFileW(plan.program_port_file->c_str());

  log.say("tor: " + utf8(tor_program) + joined(plan.args));
  if (!launch(tor_program, plan.args)) {
    log.say("launch failed: error " + std::to_string(GetLastError()));
    return kLaunchFailed;
  }

  tor_face::WinsockSession winsock;
  ControlLink link;
  const int port = wait_port(plan.port_file);
  if (!winsock.ok() || port == 0 || !link.connect_to(port, kConnectWaitMs)) {
    log.say("no control port");
    return kNoControlPort;
  }
  const std::string cookie = cookie_hex(plan.cookie_file);
  // Owned, the client exits as soon as this connection closes.
  for (const std::string& command : {"AUTHENTICATE " + cookie, std::string("TAKEOWNERSHIP"),
                                    std::string("RESETCONF __OwningControllerProcess")}) {
    if (!link.command(command)) {
      log.say(command.substr(0, command.find(' ')) + " refused: " + link.last_reply());
      return kRefused;
    }
  }
  // The program's port in place before the face says it owns the client: then it is ready.
  std::optional<tor_face::ControlRelay> relay;
  if (plan.program_port_file) {
    relay.emplace(port, host, [dos_name_of](const std::string& path) { return dos_name(dos_name_of, path); });
    const int relay_port = relay->listen();
    if (relay_port == 0 || !write_port_file(*plan.program_port_file, relay_port)) {
      log.say("cannot relay the control port to " + utf8(*plan.program_port_file));
      return kNoRelay;
    }
    log.say("relaying control port " + std::to_string(relay_port) + " to " + std::to_string(port));
  }
  log.say("owning the client on control port " + std::to_string(port));
  // The process the client was to end with, watched here in tor's stead.
  FileHandle owner(plan.owner ? OpenProcess(SYNCHRONIZE, FALSE, *plan.owner) : nullptr);
  if (plan.owner && !owner.ok()) {
    log.say("the owner process " + std::to_string(*plan.owner) + " has already ended");
    return 0;
  }
  const bool client_ended = relay ? relay->run(link.handle(), owner.get()) : link.wait_closed(owner.get());
  log.say(client_ended ? "the client ended" : "the owner process ended");
  return 0;
}
