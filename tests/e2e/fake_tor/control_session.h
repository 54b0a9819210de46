// One control connection, served on a thread of its own as Tor 0.4.9 serves
// it: its replies word for word, authentication by the cookie (plain or
// SAFECOOKIE) first, and STATUS_CLIENT events once asked for. A connection
// that took ownership ends the process when the other side closes it.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/fake_tor/bootstrap_play.h"
#include "tests/e2e/fake_tor/moments.h"
#include "tests/e2e/fake_tor/safe_cookie.h"
#include "tests/e2e/fake_tor/win_owners.h"

namespace fake_tor {

inline constexpr const char* kTorVersion = "0.4.9.11";
inline constexpr const char* kBootstrapPhaseKey = "status/bootstrap-phase";
inline constexpr const char* kSocksListenersKey = "net/listeners/socks";
inline constexpr const char* kStatusClient = "STATUS_CLIENT";
// Tor's event names, so that a misspelt one is refused as Tor refuses it.
inline constexpr const char* kTorEvents[] = {
    "CIRC",         "CIRC_MINOR",       "STREAM",        "ORCONN",           "BW",
    "DEBUG",        "INFO",             "NOTICE",        "WARN",             "ERR",
    "NEWDESC",      "ADDRMAP",          "DESCCHANGED",   "NS",               "STATUS_GENERAL",
    "STATUS_CLIENT", "STATUS_SERVER",   "GUARD",         "STREAM_BW",        "CLIENTS_SEEN",
    "NEWCONSENSUS", "BUILDTIMEOUT_SET", "GOT_SIGNAL",    "CONF_CHANGED",     "CONN_BW",
    "CELL_STATS",   "CIRC_BW",          "HS_DESC",       "HS_DESC_CONTENT",  "TRANSPORT_LAUNCHED",
    "PT_LOG",       "PT_STATUS",        "NETWORK_LIVENESS",
};
// Taken and passed over, as Tor does with these old names.
inline constexpr const char* kRetiredEvents[] = {"EXTENDED", "AUTHDIR_NEWDESCS"};
// How long a connection closed on our side waits for the other side's close.
inline constexpr DWORD kLingerMs = 2000;

class ControlSession;

// What every connection and the bootstrap share, under one lock: the cookie,
// where the bootstrap stands, and the open connections.
struct ControlShared {
  Lock lock;
  Bytes cookie;
  std::string cookieFile;  // as PROTOCOLINFO names it, quoted and escaped
  // A port that is not our client, as socks.txt's control_auth asks:
  // "password_only" or "none" offered, or "wrong_server_hash" in the challenge.
  std::string authPlay;
  std::string status = progress_status(kStarting);
  // Where its SOCKS port listens, as net/listeners/socks says it: a quoted list.
  std::string socksListeners;
  std::vector<ControlSession*> sessions;
  // Set once a controller asked for STATUS_CLIENT: the bootstrap then begins.
  UniqueHandle asked{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

inline bool same_word(const std::string& a, const char* b) { return _stricmp(a.c_str(), b) == 0; }

inline std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = text.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

// A quoted argument's text, or the bytes of a hexadecimal one.
inline std::optional<Bytes> secret_of(const std::string& argument) {
  if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"') {
    return argument.substr(1, argument.size() - 2);
  }
  return bytes_of_hex(argument);
}

class ControlSession {
 public:
  ControlSession(ControlShared& shared, SOCKET socket) : shared_(shared), socket_(socket) {}
  ControlSession(const ControlSession&) = delete;
  ControlSession& operator=(const ControlSession&) = delete;

  void run() {
    {
      Locked locked(shared_.lock);
      shared_.sessions.push_back(this);
    }
    std::string pending;
    char chunk[1024];
    bool lost = false;
    for (;;) {
      const int got = recv(socket_.get(), chunk, sizeof chunk, 0);
      if (got <= 0) {
        const int error = WSAGetLastError();
        lost = got == 0 || error == WSAECONNRESET || error == WSAECONNABORTED;
        break;
      }
      pending.append(chunk, static_cast<size_t>(got));
      for (size_t end; (end = pending.find('\n')) != std::string::npos && !hung_up();) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!handle(line)) close_our_side();
      }
    }
    bool ownerLost = false;
    {
      Locked locked(shared_.lock);
      shared_.sessions.erase(std::find(shared_.sessions.begin(), shared_.sessions.end(), this));
      ownerLost = owner_ && lost && !hungUp_;
    }
    // Tor ends with its owning controller's connection.
    if (ownerLost) ExitProcess(0);
  }

  // Under the shared lock, from here or the bootstrap.
  bool wants_status_locked() const { return statusClient_ && !hungUp_; }
  void send_locked(const std::string& lines) {
    if (hungUp_) return;
    send(socket_.get(), lines.data(), static_cast<int>(lines.size()), 0);
  }
  // Closes the connection on Tor's side; the other side's close ends it.
  void hang_up_locked() {
    if (hungUp_) return;
    hungUp_ = true;
    shutdown(socket_.get(), SD_SEND);
  }

 private:
  bool hung_up() {
    Locked locked(shared_.lock);
    return hungUp_;
  }

  void reply(const std::string& lines) {
    Locked locked(shared_.lock);
    send_locked(lines);
    record_moment(L"answered.txt");
  }

  void close_our_side() {
    {
      Locked locked(shared_.lock);
      hang_up_locked();
    }
    // Bytes the other side still sends must not turn our reply into a reset.
    const DWORD linger = kLingerMs;
    setsockopt(socket_.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&linger), sizeof linger);
  }

  // One command; false when Tor closes the connection after its reply.
  bool handle(const std::string& line) {
    const size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (same_word(command, "QUIT")) {
      reply("250 closing connection\r\n");
      return false;
    }
    if (!authenticated_ && !allowed_before_authentication(command)) {
      reply("514 Authentication required.\r\n");
      return false;
    }
    if (same_word(command, "PROTOCOLINFO")) return protocol_info(words_of(rest));
    if (same_word(command, "AUTHCHALLENGE")) return auth_challenge(words_of(rest));
    if (same_word(command, "AUTHENTICATE")) return authenticate(words_of(rest));
    if (same_word(command, "TAKEOWNERSHIP")) {
      owner_ = true;
      reply("250 OK\r\n");
    } else if (same_word(command, "RESETCONF")) {
      reply("250 OK\r\n");
    } else if (same_word(command, "SETEVENTS")) {
      set_events(words_of(rest));
    } else if (same_word(command, "GETINFO")) {
      get_info(words_of(rest));
    } else {
      reply("510 Unrecognized command \"" + command + "\"\r\n");
    }
    return true;
  }

  bool allowed_before_authentication(const std::string& command) const {
    if (same_word(command, "PROTOCOLINFO")) return !sentProtocolInfo_ && !controllerProof_;
    if (same_word(command, "AUTHCHALLENGE")) return !controllerProof_;
    return same_word(command, "AUTHENTICATE");
  }

  bool protocol_info(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
      const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
      const bool number = !arg.empty() && std::all_of(arg.begin(), arg.end(), digit);
      if (!number) {
        reply("513 No such version \"" + arg + "\"\r\n");
        return authenticated_;
      }
    }
    if (!authenticated_) sentProtocolInfo_ = true;
    std::string methods = "METHODS=COOKIE,SAFECOOKIE COOKIEFILE=" + shared_.cookieFile;
    if (shared_.authPlay == "password_only") methods = "METHODS=HASHEDPASSWORD";
    if (shared_.authPlay == "none") methods = "METHODS=NULL";
    reply("250-PROTOCOLINFO 1\r\n250-AUTH " + methods + "\r\n250-VERSION Tor=\"" + kTorVersion + "\"\r\n250 OK\r\n");
    return true;
  }

  bool auth_challenge(const std::vector<std::string>& args) {
    if (!args.empty() && !same_word(args[0], "SAFECOOKIE")) {
      reply("513 AUTHCHALLENGE only supports SAFECOOKIE authentication\r\n");
      return false;
    }
    if (args.size() != 2) {
      reply("512 Wrong number of arguments for AUTHCHALLENGE\r\n");
      return false;
    }
    const auto clientNonce = secret_of(args[1]);
    if (!clientNonce) {
      reply("513 Invalid base16 client nonce\r\n");
      return false;
    }
    const auto serverNonce = random_bytes(kNonceSize);
    auto proofs = serverNonce ? safe_cookie_proofs(shared_.cookie, *clientNonce, *serverNonce) : std::nullopt;
    if (!proofs) {
      reply("551 Internal error\r\n");
      return false;
    }
    controllerProof_ = proofs->controller;
    if (shared_.authPlay == "wrong_server_hash") proofs->server[0] ^= 0x01;
    const std::string_view serverHash(reinterpret_cast<const char*>(proofs->server.data()), kHashSize);
    reply("250 AUTHCHALLENGE SERVERHASH=" + hex_of(serverHash) + " SERVERNONCE=" + hex_of(*serverNonce) + "\r\n");
    return true;
  }

  bool authenticate(const std::vector<std::string>& args) {
    if (args.size() > 1) {
      reply("512 Too many arguments to AUTHENTICATE.\r\n");
      return false;
    }
    const auto secret = args.empty() ? std::optional<Bytes>(Bytes()) : secret_of(args[0]);
    if (!secret) {
      reply(
          "551 Invalid hexadecimal encoding.  Maybe you tried a plain text password?  If so, the standard requires "
          "that you put it in double quotes.\r\n");
      return false;
    }
    const char* failure = nullptr;
    if (controllerProof_) {
      if (secret->size() != kHashSize) {
        failure = "Wrong length for safe cookie response.";
      } else if (!same_bytes(*controllerProof_, *secret)) {
        failure = "Safe cookie response did not match expected value.";
      }
      controllerProof_.reset();
    } else if (secret->size() != kCookieSize) {
      failure = "Wrong length on authentication cookie.";
    } else if (*secret != shared_.cookie) {
      failure = "Authentication cookie did not match expected value.";
    }
    if (failure != nullptr) {
      reply(std::string("515 Authentication failed: ") + failure + "\r\n");
      return false;
    }
    authenticated_ = true;
    reply("250 OK\r\n");
    return true;
  }

  void set_events(const std::vector<std::string>& names) {
    bool statusClient = false;
    for (const std::string& name : names) {
      const bool retired = std::any_of(std::begin(kRetiredEvents), std::end(kRetiredEvents),
                                       [&](const char* known) { return same_word(name, known); });
      const bool known = std::any_of(std::begin(kTorEvents), std::end(kTorEvents),
                                     [&](const char* event) { return same_word(name, event); });
      if (!retired && !known) {
        reply("552 Unrecognized event \"" + name + "\"\r\n");
        return;
      }
      statusClient = statusClient || same_word(name, kStatusClient);
    }
    // The reply goes out before any event it asked for.
    Locked locked(shared_.lock);
    statusClient_ = statusClient;
    send_locked("250 OK\r\n");
    if (statusClient) SetEvent(shared_.asked.get());
  }

  void get_info(const std::vector<std::string>& keys) {
    std::vector<std::string> unknown;
    for (const std::string& key : keys) {
      if (key != kBootstrapPhaseKey && key != kSocksListenersKey) unknown.push_back(key);
    }
    Locked locked(shared_.lock);
    std::string lines;
    for (size_t at = 0; at < unknown.size(); ++at) {
      lines += std::string(at + 1 < unknown.size() ? "552-" : "552 ") + "Unrecognized key \"" + unknown[at] + "\"\r\n";
    }
    if (unknown.empty()) {
      for (const std::string& key : keys) {
        lines += "250-" + key + "=" + (key == kSocksListenersKey ? shared_.socksListeners : shared_.status) + "\r\n";
      }
      lines += "250 OK\r\n";
    }
    send_locked(lines);
  }

  ControlShared& shared_;
  UniqueSocket socket_;
  // Under the shared lock.
  bool hungUp_ = false;
  bool statusClient_ = false;
  // This connection's thread alone.
  bool authenticated_ = false;
  bool sentProtocolInfo_ = false;
  bool owner_ = false;
  std::optional<Hash> controllerProof_;  // the AUTHENTICATE a SAFECOOKIE challenge expects
};

}  // namespace fake_tor
