#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "relay/proxy_backup.h"

namespace relay {

enum class MessageKind { Error = 1, Information = 2 };
enum class Script { In, Out };

struct LaunchResult {
  bool started = false;
  std::uint32_t error = 0;  // the system's error code when not started
};

struct ImportResult {
  // NotAScript: the file is no registry script, so it was not handed over.
  // NoEffect: imported, yet the browser is not switched to the relay.
  enum class Status { Imported, Failed, TimedOut, NotRun, NotAScript, NoEffect };
  Status status = Status::NotRun;
  std::uint32_t code = 0;  // the import tool's exit code, or the system's error when not run
  bool ok() const { return status == Status::Imported; }
};

struct ClientStatus {
  bool running = true;
  std::uint32_t exitCode = 0;
};

// How putting the browser's settings back went.
struct SwitchBack {
  bool outScriptFound = false;
  ImportResult outImport;
  RestoreResult restore = RestoreResult::NothingSaved;
  bool leftAlone = false;  // the settings were the user's already: nothing was changed
};

struct SweepResult {
  bool listed = true;  // false: the process list could not be taken
  int notEnded = 0;
};

// What starting and stopping need from the program around them.
class Host {
 public:
  virtual std::wstring programFolder() = 0;
  virtual std::optional<std::wstring> findClient() = 0;
  virtual std::optional<std::wstring> findScript(Script script) = 0;
  // Starts like a registry script; an empty or foreign file does not.
  virtual bool isRegistryScript(const std::wstring& path) = 0;

  // Starts the client hidden and keeps hold of its process.
  virtual LaunchResult launchClient(const std::wstring& path) = 0;
  virtual ClientStatus clientStatus() = 0;
  // Ends the client that launchClient started, then lets go of it.
  virtual void endLaunchedClient() = 0;
  virtual void releaseClient() = 0;

  // Runs the silent import and waits for it, bounded, with the program's
  // messages handled meanwhile; so other requests may arrive during it.
  virtual ImportResult importScript(const std::wstring& path) = 0;
  // Waits for an import that an outer request is still waiting for.
  virtual void finishImportInFlight() = 0;

  // The browser's settings point at a proxy or a proxy script.
  virtual bool proxySwitchedOn() = 0;
  // After in.reg: every connection follows what it set, recorded as the relay's setting.
  virtual void settleRelaySetting() = 0;
  // The settings are still the relay's (see relaySettingInPlace in proxy_backup.h).
  virtual bool relaySettingInPlace() = 0;
  // The settings are the user's: drops the kept copy and the record.
  virtual void forgetRelaySetting() = 0;

  virtual SweepResult endClientProcesses() = 0;
  virtual SaveResult saveUserSettings() = 0;
  virtual RestoreResult restoreUserSettings() = 0;
  // Tells running programs, browsers above all, that the settings changed.
  virtual void announceSettingsChanged() = 0;

  // Modal: returns when the user has dismissed the box.
  virtual void showMessage(std::wstring_view text, MessageKind kind) = 0;

 protected:
  ~Host() = default;
};

// Starting and stopping the relay. The running flag is 0 (stopped) or 1
// (started); it becomes 1 only once the client runs and the switch is in, and
// it is written before the message, so that anything running while the box is
// open already sees the new state.
//
// Imports are never interleaved: a start asked for while one is waiting for
// its import is ignored; a stop asked for then waits for that import, takes
// over, and the start ends without a word. A stop asked for during a stop is
// ignored: the one under way reports.
class Controller {
 public:
  enum class Report { Box, Quiet };

  Controller(int& runningFlag, Host& host) : flag_(runningFlag), host_(host) {}

  void start();
  void stop(Report report = Report::Box);

 private:
  enum class Busy { No, Starting, Stopping };

  bool startSteps(const std::wstring& client, const std::wstring& inScript);
  SwitchBack switchBack();

  int& flag_;
  Host& host_;
  Busy busy_ = Busy::No;
  bool startOvertaken_ = false;
};

}  // namespace relay
