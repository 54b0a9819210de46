#include "client/listener_table_win.h"

#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>

#include <cstring>

#include "win/handles_win.h"
#include "win/system_win.h"

namespace relay {
namespace {

using GetTable = decltype(&::GetExtendedTcpTable);

// Room for a few hundred listeners, far more than a machine has: the table
// is read in one call, not sized first (each call costs Wine tens of ms).
constexpr std::size_t kTableGuess = 8192;

// The port of a table row: network order in the low 16 bits.
std::uint16_t rowPort(DWORD port) { return static_cast<std::uint16_t>(((port & 0xFF) << 8) | ((port >> 8) & 0xFF)); }

bool readTable(GetTable get, ULONG family, std::vector<std::uint8_t>& table) {
  // The table may grow between asking its size and reading it.
  for (int tries = 0; tries < 4; ++tries) {
    DWORD size = static_cast<DWORD>(table.size());
    const DWORD status = get(table.data(), &size, FALSE, family,
                             TCP_TABLE_OWNER_PID_LISTENER, 0);
    if (status == NO_ERROR) return true;
    if (status != ERROR_INSUFFICIENT_BUFFER) return false;
    table.resize(size + size / 4);
  }
  return false;
}

}  // namespace

bool readListeners(const RelayAddress& relay, std::vector<Listener>& listeners) {
  const win::Library library(win::loadSystemLibrary(L"iphlpapi.dll"));
  const auto get = win::lateBound<GetTable>(library.get(), "GetExtendedTcpTable");
  if (get == nullptr) return false;
  const bool v6 = loopbackKind(relay.host) == Loopback::V6;
  std::vector<std::uint8_t> table(kTableGuess);
  if (!readTable(get, v6 ? AF_INET6 : AF_INET, table)) return false;
  listeners.clear();
  if (v6) {
    const auto* rows = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(table.data());
    for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
      const MIB_TCP6ROW_OWNER_PID& row = rows->table[i];
      Listener l;
      l.v6 = true;
      std::memcpy(l.address, row.ucLocalAddr, sizeof l.address);
      l.port = rowPort(row.dwLocalPort);
      l.ownerId = row.dwOwningPid;
      listeners.push_back(l);
    }
  } else {
    const auto* rows = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(table.data());
    for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
      const MIB_TCPROW_OWNER_PID& row = rows->table[i];
      Listener l;
      std::memcpy(l.address, &row.dwLocalAddr, 4);
      l.port = rowPort(row.dwLocalPort);
      l.ownerId = row.dwOwningPid;
      listeners.push_back(l);
    }
  }
  return true;
}

}  // namespace relay
