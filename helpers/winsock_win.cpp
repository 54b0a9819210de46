#include "helpers/winsock_win.h"

#include "win/system_win.h"

namespace relay {
namespace {

constexpr WORD kWinsockVersion = MAKEWORD(2, 2);
constexpr const char* kWinsockNames[] = {
    "WSAStartup", "WSACleanup", "socket", "closesocket", "WSACreateEvent", "WSACloseEvent", "WSAEventSelect",
    "WSAEnumNetworkEvents", "connect", "send", "recv", "WSAGetLastError", "WSAIoctl"};
static_assert(sizeof(Winsock) == sizeof kWinsockNames / sizeof kWinsockNames[0] * sizeof(FARPROC));

}  // namespace

WinsockLibrary::WinsockLibrary() : library_(win::loadSystemLibrary(L"ws2_32.dll")) {
  if (library_.get() == nullptr) return;
  auto* slot = reinterpret_cast<FARPROC*>(&api_);
  for (const char* name : kWinsockNames) {
    if ((*slot++ = win::lateBound<FARPROC>(library_.get(), name)) == nullptr) return;
  }
  WSADATA data;
  started_ = api_.startup(kWinsockVersion, &data) == 0;
}

WinsockLibrary::~WinsockLibrary() {
  if (started_) api_.cleanup();
}

}  // namespace relay
