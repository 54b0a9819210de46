// The same-work baseline's control talk with the client, the least that does
// what the program must: the port and the cookie read from the files the
// client was told to write, SAFECOOKIE proven with CNG's HMAC-SHA256, the
// status events asked for, the wait for 100 %, and where Tor's SOCKS port
// listens asked for. Blocking, with no checks beyond the server's hash: a
// yardstick, not a client. The connection stays open, as the program's does
// while the relay is on.
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <bcrypt.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace baseline {

constexpr const char* kServerKey = "Tor safe cookie authentication server-to-controller hash";
constexpr const char* kControllerKey = "Tor safe cookie authentication controller-to-server hash";
constexpr int kCookieSize = 32;
constexpr int kNonceSize = 32;
constexpr int kHashSize = 32;

std::string hex(const unsigned char* bytes, int size) {
  std::string text;
  for (int i = 0; i < size; ++i) {
    text += "0123456789ABCDEF"[bytes[i] >> 4];
    text += "0123456789ABCDEF"[bytes[i] & 15];
  }
  return text;
}

bool unhex(const std::string& text, unsigned char* bytes, int size) {
  if (static_cast<int>(text.size()) < 2 * size) return false;
  for (int i = 0; i < 2 * size; ++i) {
    const char c = text[i];
    const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (v < 0) return false;
    bytes[i / 2] = static_cast<unsigned char>(i % 2 ? (bytes[i / 2] << 4) | v : v);
  }
  return true;
}

bool hmac(BCRYPT_ALG_HANDLE algorithm, const char* key, const std::string& message, unsigned char (&out)[kHashSize]) {
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = BCryptCreateHash(algorithm, &hash, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(key)),
                             static_cast<ULONG>(lstrlenA(key)), 0) == 0 &&
            BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(message.data())),
                           static_cast<ULONG>(message.size()), 0) == 0 &&
            BCryptFinishHash(hash, out, kHashSize, 0) == 0;
  if (hash) BCryptDestroyHash(hash);
  return ok;
}

bool readFile(const wchar_t* path, std::string& bytes) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[256];
  DWORD got = 0;
  const bool ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0;
  CloseHandle(file);
  bytes.assign(buffer, got);
  return ok && got > 0;
}

class ControlTalk {
 public:
  // The first line of the next reply to a command (events on the way are
  // looked at for 100 %); empty when the connection ended.
  std::string reply() {
    std::string first;
    for (;;) {
      const std::string line = nextLine();
      if (line.size() < 4) return first;
      done_ = done_ || line.find("PROGRESS=100 ") != std::string::npos;
      if (line.compare(0, 3, "650") == 0) continue;
      if (first.empty()) first = line;
      if (line[3] == ' ') return first;
    }
  }
  void command(const std::string& text) {
    const std::string line = text + "\r\n";
    send(socket_, line.data(), static_cast<int>(line.size()), 0);
  }
  // Events until Tor reports 100 %.
  void awaitDone() {
    while (!done_) {
      const std::string line = nextLine();
      if (line.empty()) return;
      done_ = line.find("PROGRESS=100 ") != std::string::npos;
    }
  }
  bool connectTo(unsigned short port) {
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(socket_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }

 private:
  std::string nextLine() {
    for (;;) {
      const size_t end = buffer_.find("\r\n");
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return line;
      }
      char chunk[1024];
      const int got = recv(socket_, chunk, sizeof chunk, 0);
      if (got <= 0) return {};
      buffer_.append(chunk, got);
    }
  }

  SOCKET socket_ = INVALID_SOCKET;
  std::string buffer_;
  bool done_ = false;
};

ControlTalk talk;

// After the SOCKS greeting: the port file and the cookie, then the talk.
void followBootstrap(const wchar_t* portFile, const wchar_t* cookieFile) {
  std::string portLine, cookie;
  for (int tries = 0; tries < 100 && !(readFile(portFile, portLine) && readFile(cookieFile, cookie)); ++tries) {
    Sleep(20);
  }
  const size_t colon = portLine.rfind(':');
  if (colon == std::string::npos || cookie.size() != kCookieSize) return;
  if (!talk.connectTo(static_cast<unsigned short>(atoi(portLine.c_str() + colon + 1)))) return;

  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG) != 0) {
    return;
  }
  unsigned char nonce[kNonceSize];
  BCryptGenRandom(nullptr, nonce, kNonceSize, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  talk.command("PROTOCOLINFO 1");
  talk.reply();
  talk.command("AUTHCHALLENGE SAFECOOKIE " + hex(nonce, kNonceSize));
  const std::string challenge = talk.reply();
  const size_t serverHashAt = challenge.find("SERVERHASH=");
  const size_t serverNonceAt = challenge.find("SERVERNONCE=");
  unsigned char serverHash[kHashSize], serverNonce[kNonceSize], expected[kHashSize], answer[kHashSize];
  if (serverHashAt == std::string::npos || serverNonceAt == std::string::npos ||
      !unhex(challenge.substr(serverHashAt + 11), serverHash, kHashSize) ||
      !unhex(challenge.substr(serverNonceAt + 12), serverNonce, kNonceSize)) {
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return;
  }
  const std::string message = cookie + std::string(reinterpret_cast<char*>(nonce), kNonceSize) +
                              std::string(reinterpret_cast<char*>(serverNonce), kNonceSize);
  const bool proven = hmac(algorithm, kServerKey, message, expected) && memcmp(expected, serverHash, kHashSize) == 0 &&
                      hmac(algorithm, kControllerKey, message, answer);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!proven) return;
  talk.command("AUTHENTICATE " + hex(answer, kHashSize));
  talk.reply();
  talk.command("SETEVENTS STATUS_CLIENT");
  talk.reply();
  talk.command("GETINFO status/bootstrap-phase");
  talk.reply();
  talk.awaitDone();
  talk.command("GETINFO net/listeners/socks");
  talk.reply();
}

}  // namespace baseline
