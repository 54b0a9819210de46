#pragma once

#include <windows.h>

#include "relay/controller.h"
#include "relay/program_files_win.h"
#include "relay/settings_store_win.h"
#include "win/handles_win.h"

namespace relay {

// What the steps need of the program around them.
class HostWindow {
 public:
  // Waits for kernel objects, bounded, with the program's messages handled:
  // the index of the first signalled, or -1.
  virtual int waitForAny(const HANDLE* objects, DWORD count, DWORD timeoutMs) = 0;
  // The message loop tells the controller when this object is signalled;
  // none stops watching.
  virtual void watchObject(HANDLE object) = 0;
  // The tray says that the start waits for the client.
  virtual void showWaiting(bool waiting) = 0;
  virtual bool programEnding() const = 0;

 protected:
  ~HostWindow() = default;
};

// The controller's steps done on this system.
class SystemHost final : public Host {
 public:
  explicit SystemHost(HostWindow& window) : window_(window) {}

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
  SettingsAccess lockSettings(const RelayAddress& relay) override;
  void unlockSettings() override;
  SaveResult saveUserSettings(const RelayAddress& relay) override;
  void settleRelaySetting() override;
  bool relaySettingInPlace(const RelayAddress& relay) override;
  void forgetRelaySetting() override;
  void noteSwitchBack(const RelayAddress& relay) override;
  RestoreResult restoreUserSettings() override;
  void announceSettingsChanged() override;
  SweepResult endClientProcesses() override;
  std::optional<RelayAddress> relayAddress(const std::wstring& script) override;
  bool portAnswers(const RelayAddress& relay) override;
  PortHolder portHolder(const RelayAddress& relay) override;
  bool clientProcessRunning() override;
  void awaitClientsGone() override;
  RelayWait waitForRelay(const RelayAddress& relay) override;
  void abandonRelayWait() override { relayWaitAbandoned_ = true; }
  bool proxyPointsAt(const RelayAddress& relay) override;
  void watchClient() override;
  bool programEnding() override { return window_.programEnding(); }

 private:
  // The listener on the relay's port is another program's, as the system
  // says: neither the launched client nor a process it started.
  bool foreignListener(const RelayAddress& relay);

  HostWindow& window_;
  SystemFileSystem files_;
  RegistrySettingsStore settings_;
  win::KernelHandle client_;
  win::KernelHandle clientJob_;
  HANDLE importInFlight_ = nullptr;  // owned by the import that waits for it
  bool relayWaitAbandoned_ = false;
  win::KernelHandle settingsMutex_;
  int settingsLocks_ = 0;
};

}  // namespace relay
