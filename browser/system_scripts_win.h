#pragma once

#include <windows.h>

#include "browser/scripts_role.h"
#include "helpers/host_window_win.h"
#include "helpers/program_files_win.h"

namespace relay {

// The registry scripts beside the program, imported by the system's reg.exe.
class SystemScripts final : public Scripts {
 public:
  explicit SystemScripts(HostWindow& window) : window_(window) {}

  std::optional<std::wstring> findScript(Script script) override;
  bool isRegistryScript(const std::wstring& path) override;
  std::optional<RelayAddress> relayAddress(const std::wstring& script) override;
  ImportResult importScript(const std::wstring& path) override;
  void finishImportInFlight() override;

 private:
  HostWindow& window_;
  SystemFileSystem files_;
  HANDLE importInFlight_ = nullptr;  // owned by the import that waits for it
};

}  // namespace relay
