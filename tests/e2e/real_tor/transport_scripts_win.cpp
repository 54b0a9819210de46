#include "tests/e2e/real_tor/transport_scripts_win.h"

#include <windows.h>

#include "tests/e2e/real_tor/face_files_win.h"

namespace tor_face {

namespace {

bool is_file(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring working_folder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD len = GetCurrentDirectoryW(MAX_PATH, path);
  return std::wstring(path, len < MAX_PATH ? len : 0);
}

}  // namespace

TransportScripts::TransportScripts(std::wstring folder, LinuxTransports programs, LinuxPathOf linux_path_of, Say say)
    : folder_(std::move(folder)),
      programs_(std::move(programs)),
      linux_path_of_(std::move(linux_path_of)),
      say_(std::move(say)) {}

TransportScripts::~TransportScripts() {
  for (const auto& script : written_) DeleteFileW(script.c_str());
  RemoveDirectoryW(folder_.c_str());
}

std::optional<std::string> TransportScripts::command_for(const std::string& windows_path,
                                                         const std::string& transports) {
  const std::string key = windows_path + "|" + transports;
  if (auto known = commands_.find(key); known != commands_.end()) return known->second;
  // Wine names a Linux path only for a file whose folder exists.
  CreateDirectoryW(folder_.c_str(), nullptr);
  const std::optional<std::string> lyrebird = linux_path_of_(wide(windows_path));
  const std::wstring script = folder_ + L"\\lyrebird-" + std::to_wstring(commands_.size() + 1) + L".sh";
  const std::optional<std::string> linux_script = linux_path_of_(script);
  if (!lyrebird || !linux_script || linux_script->find_first_of(" \t") != std::string::npos) {
    say_("no Linux command for " + windows_path + ": no blank-free Linux path for its script");
    return std::nullopt;
  }
  if (!write_file(script, lyrebird_script(*lyrebird, programs_))) {
    say_("cannot write " + utf8(script));
    return std::nullopt;
  }
  written_.push_back(script);
  const std::string command = "/bin/sh " + *linux_script;
  say_(windows_path + " for " + transports + " runs as " + command);
  return commands_[key] = command;
}

TransportHost TransportScripts::host() {
  TransportHost host;
  host.working_folder = utf8(working_folder());
  host.exists = [](const std::string& path) { return is_file(wide(path)); };
  host.linux_command = [this](const std::string& path, const std::string& transports) {
    return command_for(path, transports);
  };
  return host;
}

}  // namespace tor_face
