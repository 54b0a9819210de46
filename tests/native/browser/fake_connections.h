// WinINet's per-connection option in memory, for the tests of the kept copy.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "browser/per_connection.h"

namespace fakes {

// WinINet's per-connection option in memory: the LAN ("") and named entries.
class FakeConnections final : public relay::ConnectionStore {
 public:
  std::map<std::wstring, relay::ConnectionSetting> connections;
  std::set<std::wstring> failingSets;
  int sets = 0;

  bool names(std::vector<std::wstring>& names) override {
    names.clear();
    for (const auto& [name, setting] : connections) names.push_back(name);  // "" sorts first
    return true;
  }
  bool query(const std::wstring& connection, relay::ConnectionSetting& setting) override {
    auto it = connections.find(connection);
    if (it == connections.end()) return false;
    setting = it->second;
    return true;
  }
  bool set(const std::wstring& connection, const relay::ConnectionSetting& setting) override {
    ++sets;
    if (failingSets.count(connection)) return false;
    connections[connection] = setting;
    return true;
  }
};

}  // namespace fakes
