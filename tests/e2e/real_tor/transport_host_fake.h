// The face's side as its native tests see it: one lyrebird.exe in the
// working folder's pluggable_transports, and a numbered script for each
// lyrebird and transports asked for.
#pragma once

#include <map>
#include <set>
#include <string>

#include "tests/e2e/real_tor/transport_plugin.h"

namespace tor_face {

inline constexpr const char* kLyrebirdAt = "Z:\\app\\tor\\pluggable_transports\\lyrebird.exe";

struct FakeHost {
  FakeHost() {
    host.working_folder = "Z:\\app\\tor";
    host.exists = [this](const std::string& path) { return existing.count(path) > 0; };
    host.linux_command = [this](const std::string& path, const std::string& transports) {
      auto made = commands.emplace(path + "|" + transports, "");
      if (made.second) made.first->second = "/bin/sh /face/pt-" + std::to_string(commands.size()) + ".sh";
      return std::optional<std::string>(made.first->second);
    };
  }
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  std::set<std::string> existing{kLyrebirdAt};
  // Each lyrebird and transports given a command, and the command.
  mutable std::map<std::string, std::string> commands;
  TransportHost host;
};

}  // namespace tor_face
