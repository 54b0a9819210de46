// Tor's side of the control port, as the program asks for it on the command
// line: the cookie written, a port of the system's choosing on 127.0.0.1
// named in the port file, every connection served on a thread of its own,
// and the bootstrap played to them as socks.txt asks (bootstrap_play.h).
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/fake_tor/bootstrap_play.h"
#include "tests/e2e/fake_tor/client_args.h"
#include "tests/e2e/fake_tor/control_session.h"
#include "tests/e2e/fake_tor/moments.h"
#include "tests/e2e/fake_tor/safe_cookie.h"
#include "tests/e2e/fake_tor/win_owners.h"

namespace fake_tor {

// Written under another name and then renamed, so that a reader never sees
// half of it.
inline bool write_whole_file(const std::wstring& path, const std::string& bytes) {
  const std::wstring partial = path + L".tmp";
  {
    const UniqueHandle file(
        CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD put = 0;
    if (!file || !WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) ||
        put != bytes.size()) {
      return false;
    }
  }
  return MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// A value in double quotes as Tor escapes it for a controller: C escapes,
// and every byte outside printable ASCII in octal.
inline std::string quoted_for_controller(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c == '\\' || c == '"' || c == '\'') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c < 0x20 || c >= 0x7F) {
      char octal[5];
      snprintf(octal, sizeof octal, "\\%03o", c);
      quoted += octal;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

inline constexpr DWORD kAcceptRetryMs = 10;
// How often the file of network news is looked for once at 100 %.
inline constexpr DWORD kNewsLookMs = 50;

// The lines of news.txt beside this program, the file taken away; none while
// there is no such file.
inline std::vector<std::string> take_news() {
  const std::wstring path = beside_self(L"news.txt");
  std::vector<std::string> lines = file_lines(path).value_or(std::vector<std::string>{});
  DeleteFileW(path.c_str());
  std::erase(lines, std::string());
  return lines;
}

class ControlPlay {
 public:
  explicit ControlPlay(const BootstrapPlay& play) : play_(play) {}
  ControlPlay(const ControlPlay&) = delete;
  ControlPlay& operator=(const ControlPlay&) = delete;

  // Opens the port as args ask; false when Tor would refuse to start. The
  // SOCKS port is named as listening where it is played.
  bool open(const ClientArgs& args, const SocksAddress& socks) {
    if (socks.port > 0) shared_.socksListeners = "\"" + socks.host + ":" + std::to_string(socks.port) + "\"";
    const auto cookie = random_bytes(kCookieSize);
    if (!cookie || !write_whole_file(args.cookieFile, *cookie)) return false;
    shared_.cookie = *cookie;
    shared_.cookieFile = quoted_for_controller(utf8(args.cookieFile.c_str()));
    shared_.authPlay = play_.authPlay;

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (!listener_ || bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_.get(), SOMAXCONN) != 0 ||
        getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return false;
    }
    if (!run_on_thread([this] { serve(); }) || !run_on_thread([this] { bootstrap(); })) return false;
    const std::string portLine = "PORT=127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "\r\n";
    return write_whole_file(args.controlPortFile, portLine);
  }

 private:
  void serve() {
    for (;;) {
      const SOCKET accepted = accept(listener_.get(), nullptr, nullptr);
      if (accepted == INVALID_SOCKET) {
        Sleep(kAcceptRetryMs);
        continue;
      }
      auto session = std::make_unique<ControlSession>(shared_, accepted);
      run_on_thread([session = std::move(session)] { session->run(); });
    }
  }

  // Begins once a controller asked for STATUS_CLIENT, one phase a step.
  void bootstrap() {
    WaitForSingleObject(shared_.asked.get(), INFINITE);
    record_moment(L"asked.txt");
    const std::vector<Phase> phases = played_phases(play_);
    int routine = 0;
    for (const Phase& phase : phases) {
      Sleep(static_cast<DWORD>(play_.stepMs));
      Locked locked(shared_.lock);
      publish_locked(progress_status(phase));
      if (phase.progress == kDone) record_moment(L"done.txt");
      if (phase.progress == play_.closeAt) {
        for (ControlSession* session : shared_.sessions) session->hang_up_locked();
      }
      if (!play_.routineReason.empty() && phase.progress < kDone) {
        publish_locked(problem_status(phase, play_.routineReason, {++routine, "ignore"}));
      }
    }
    if (!phases.empty() && phases.back().progress == kDone) {
      play_news();
      return;
    }
    if (phases.empty() || play_.warnReason.empty()) return;
    for (const ProblemCount& count : kProblemsReported) {
      Sleep(static_cast<DWORD>(play_.stepMs));
      Locked locked(shared_.lock);
      publish_locked(problem_status(phases.back(), play_.warnReason, count));
    }
  }

  // Tor's news of its network while connected, as the test hands it over.
  void play_news() {
    for (;;) {
      Sleep(kNewsLookMs);
      for (const std::string& line : take_news()) {
        Locked locked(shared_.lock);
        announce_locked(line);
      }
    }
  }

  void announce_locked(const std::string& status) {
    const std::string event = "650 STATUS_CLIENT " + status + "\r\n";
    for (ControlSession* session : shared_.sessions) {
      if (session->wants_status_locked()) session->send_locked(event);
    }
  }

  void publish_locked(const std::string& status) {
    shared_.status = status;
    announce_locked(status);
  }

  BootstrapPlay play_;
  ControlShared shared_;
  UniqueSocket listener_{socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)};
};

}  // namespace fake_tor
