// The relay doubles' common part: the SOCKS port they play, from a file
// "socks.txt" beside them (lines of key=value):
//   port=N            the port on 127.0.0.1 (none: it never listens)
//   open_after_ms=N   opens the port this long after the start
//   never_open=1      never opens it
//   exit_after_ms=N   ends this long after the start, with exit_code=N (default 0)
//   spawn_child=1     starts a copy of itself that plays the port, then ends
//                     with exit_code at once, as a client that hands over to a
//                     child does
// It answers the SOCKS5 greeting (version 5, no authentication), waiting for
// the other side to close first. A port it cannot take (another program holds
// it) ends it after a second with exit code 1, as the real client does. The
// moment of its first accepted connection goes to "accepted.txt", in
// milliseconds of the performance counter.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fake_tor {


inline std::string utf8(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

inline std::wstring beside_self(const wchar_t* name) {
  wchar_t path[MAX_PATH] = {};
  DWORD len = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring file(path, len);
  return file.substr(0, file.find_last_of(L"\\/") + 1) + name;
}

struct SocksPlay {
  int port = 0;
  long long openAfterMs = 0;
  bool neverOpen = false;
  long long exitAfterMs = -1;
  int exitCode = 0;
  bool spawnChild = false;
};

inline SocksPlay socks_play() {
  SocksPlay play;
  HANDLE f = CreateFileW(beside_self(L"socks.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return play;
  char text[1024] = {};
  DWORD got = 0;
  ReadFile(f, text, sizeof text - 1, &got, nullptr);
  CloseHandle(f);
  std::string all(text, got);
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    at = end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const long long value = atoll(line.c_str() + eq + 1);
    if (key == "port") play.port = static_cast<int>(value);
    if (key == "open_after_ms") play.openAfterMs = value;
    if (key == "never_open") play.neverOpen = value != 0;
    if (key == "exit_after_ms") play.exitAfterMs = value;
    if (key == "exit_code") play.exitCode = static_cast<int>(value);
    if (key == "spawn_child") play.spawnChild = value != 0;
  }
  return play;
}

inline long long now_ms() {
  LARGE_INTEGER freq, count;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&count);
  return static_cast<long long>(1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(freq.QuadPart));
}

inline void record_accept() {
  char line[64];
  const int n = snprintf(line, sizeof line, "%lld\r\n", now_ms());
  HANDLE f = CreateFileW(beside_self(L"accepted.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;  // not the first
  DWORD put = 0;
  WriteFile(f, line, static_cast<DWORD>(n), &put, nullptr);
  CloseHandle(f);
}

// One connection: the greeting answered, then held until the other side closes.
inline void serve(SOCKET s) {
  DWORD limit = 2000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
  unsigned char greeting[3] = {};
  int got = 0;
  while (got < 3) {
    const int n = recv(s, reinterpret_cast<char*>(greeting) + got, 3 - got, 0);
    if (n <= 0) break;
    got += n;
  }
  if (got == 3 && greeting[0] == 5) {
    const char answer[2] = {5, 0};
    send(s, answer, 2, 0);
    char rest[64];
    while (recv(s, rest, sizeof rest, 0) > 0) {
    }
  }
  closesocket(s);
}

inline int play_socks(const SocksPlay& play) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  const long long begun = now_ms();
  SOCKET listener = INVALID_SOCKET;
  for (;;) {
    const long long elapsed = now_ms() - begun;
    if (play.exitAfterMs >= 0 && elapsed >= play.exitAfterMs) return play.exitCode;
    if (listener == INVALID_SOCKET && !play.neverOpen && elapsed >= play.openAfterMs) {
      listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      sockaddr_in at{};
      at.sin_family = AF_INET;
      at.sin_port = htons(static_cast<u_short>(play.port));
      at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listener, 16) != 0) {
        Sleep(1000);
        return 1;
      }
    }
    if (listener == INVALID_SOCKET) {
      Sleep(10);
      continue;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener, &readable);
    timeval tick{0, 20000};
    if (select(0, &readable, nullptr, nullptr, &tick) == 1) {
      SOCKET s = accept(listener, nullptr, nullptr);
      if (s != INVALID_SOCKET) {
        record_accept();
        serve(s);
      }
    }
  }
}

// Plays socks.txt, or without one waits until it is ended from outside.
inline int serve_until_ended() {
  const SocksPlay play = socks_play();
  if (play.port > 0) return play_socks(play);
  if (play.exitAfterMs >= 0) {
    Sleep(static_cast<DWORD>(play.exitAfterMs));
    return play.exitCode;
  }
  for (;;) Sleep(INFINITE);
}

}  // namespace fake_tor
