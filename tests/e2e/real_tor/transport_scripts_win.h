// The shell scripts that stand for the bundle's lyrebird.exe in the Linux
// tor (transport_plugin.h): one per lyrebird and transports, written as they
// are first asked for into a folder of the face's own.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/real_tor/transport_plugin.h"

namespace tor_face {

class TransportScripts {
 public:
  // The Linux path of a Windows one, or nothing.
  using LinuxPathOf = std::function<std::optional<std::string>(const std::wstring& windows_path)>;
  using Say = std::function<void(const std::string& line)>;

  // folder: where the scripts go (Windows path); tor splits a plugin line at
  // blanks, so its Linux path must hold none.
  TransportScripts(std::wstring folder, LinuxTransports programs, LinuxPathOf linux_path_of, Say say);
  // The scripts go with the face (a face that is killed leaves them).
  ~TransportScripts();
  TransportScripts(const TransportScripts&) = delete;
  TransportScripts& operator=(const TransportScripts&) = delete;

  // The Linux command for the lyrebird.exe at windows_path and transports.
  std::optional<std::string> command_for(const std::string& windows_path, const std::string& transports);
  // What the face knows of its side: its working folder and these scripts.
  TransportHost host();

 private:
  std::wstring folder_;
  LinuxTransports programs_;
  LinuxPathOf linux_path_of_;
  Say say_;
  std::map<std::string, std::string> commands_;
  std::vector<std::wstring> written_;
};

}  // namespace tor_face
