#pragma once

#include <winsock2.h>

#include "win/handles_win.h"

namespace relay {

// Winsock's functions, looked up in the DLL; the order of kWinsockNames.
struct Winsock {
  decltype(&::WSAStartup) startup;
  decltype(&::WSACleanup) cleanup;
  decltype(&::socket) open;
  decltype(&::closesocket) close;
  decltype(&::WSACreateEvent) createEvent;
  decltype(&::WSACloseEvent) closeEvent;
  decltype(&::WSAEventSelect) eventSelect;
  decltype(&::WSAEnumNetworkEvents) enumEvents;
  decltype(&::connect) connect;
  decltype(&::send) send;
  decltype(&::recv) recv;
  decltype(&::WSAGetLastError) lastError;
  decltype(&::WSAIoctl) ioctl;
};

// Winsock loaded from the system folder and started for this object's life
// only: the program idle in the tray does not carry it.
class WinsockLibrary {
 public:
  WinsockLibrary();
  ~WinsockLibrary();
  WinsockLibrary(const WinsockLibrary&) = delete;
  WinsockLibrary& operator=(const WinsockLibrary&) = delete;

  bool started() const { return started_; }
  const Winsock& api() const { return api_; }

 private:
  win::Library library_;
  Winsock api_{};
  bool started_ = false;
};

}  // namespace relay
