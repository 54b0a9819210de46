#pragma once

#include <windows.h>

#include <functional>

#include "relay/controller.h"
#include "relay/launcher_win.h"
#include "relay/settings_store_win.h"
#include "win/handles_win.h"

namespace relay {

// The controller's steps done on this system. Waiting (with the program's
// messages handled) and showing messages belong to the program around it.
class SystemHost final : public Host {
 public:
  using Wait = std::function<bool(HANDLE object, DWORD timeoutMs)>;
  using Show = std::function<void(std::wstring_view text, MessageKind kind)>;

  SystemHost(std::function<HWND()> owner, Wait wait, Show show)
      : owner_(std::move(owner)), wait_(std::move(wait)), show_(std::move(show)) {}

  std::wstring programFolder() override;
  std::optional<std::wstring> findClient() override;
  std::optional<std::wstring> findScript(Script script) override;
  bool isRegistryScript(const std::wstring& path) override;
  LaunchResult launchClient(const std::wstring& path) override;
  ClientStatus clientStatus() override;
  void endLaunchedClient() override;
  void releaseClient() override;
  ImportResult importScript(const std::wstring& path) override;
  void finishImportInFlight() override;
  bool proxySwitchedOn() override;
  SweepResult endClientProcesses() override;
  SaveResult saveUserSettings() override;
  RestoreResult restoreUserSettings() override;
  void announceSettingsChanged() override;
  void showMessage(std::wstring_view text, MessageKind kind) override;

 private:
  std::function<HWND()> owner_;
  Wait wait_;
  Show show_;
  SystemFileSystem files_;
  RegistrySettingsStore settings_;
  win::KernelHandle client_;
  HANDLE importInFlight_ = nullptr;  // owned by the import that waits for it
};

}  // namespace relay
