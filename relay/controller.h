#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "relay/port_owner.h"
#include "relay/proxy_backup.h"
#include "relay/relay_address.h"

namespace relay {

enum class MessageKind { Error = 1, Information = 2 };
enum class Script { In, Out };

// The scripts' file names, as the user finds them beside the program.
constexpr const wchar_t* scriptName(Script script) { return script == Script::In ? L"in.reg" : L"out.reg"; }

// How long an import may take, and how long a start waits for the relay's port.
inline constexpr std::uint32_t kImportLimitSeconds = 15;
inline constexpr std::uint32_t kRelayWaitSeconds = 20;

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
  bool leftAlone = false;  // the settings were not the relay's: nothing was changed
  // Another copy of the program kept the settings to itself past the bound.
  bool settingsBusy = false;
  // Read after the switch back: the browser still goes to the relay.
  bool stillOnRelay = false;
  std::optional<RelayAddress> relay;
};

// How waiting for the relay's port after the launch ended.
struct RelayWait {
  // ForeignAnswered: the port answered, but the system names another program
  // as its holder, not the launched client or a process it started.
  enum class Outcome { Answered, ClientEnded, TimedOut, Abandoned, ForeignAnswered };
  Outcome outcome = Outcome::Abandoned;
  std::uint32_t exitCode = 0;  // the client's, when it ended
};

struct SweepResult {
  bool listed = true;  // false: the process list could not be taken
  int notEnded = 0;
};

// Getting the browser's settings to oneself, among copies of the program.
// Unrecovered: held, but what a run cut short began could not be finished.
enum class SettingsAccess { Granted, Busy, Unrecovered };

// How long a copy waits for another to finish changing the settings: two
// imports at most, with room to spare.
inline constexpr std::uint32_t kSettingsWaitSeconds = 2 * kImportLimitSeconds + 10;

// What starting and stopping need from the program around them.
class Host {
 public:
  virtual std::wstring programFolder() = 0;
  virtual std::optional<std::wstring> findClient() = 0;
  virtual std::optional<std::wstring> findScript(Script script) = 0;
  // Starts like a registry script; an empty or foreign file does not.
  virtual bool isRegistryScript(const std::wstring& path) = 0;

  // Starts the client hidden and keeps hold of it and of what it starts.
  virtual LaunchResult launchClient(const std::wstring& path) = 0;
  virtual ClientStatus clientStatus() = 0;
  // Ends the client that launchClient started, and every process it
  // started, then lets go of them.
  virtual void endLaunchedClient() = 0;
  virtual void releaseClient() = 0;

  // Runs the silent import and waits for it, bounded, with the program's
  // messages handled meanwhile; so other requests may arrive during it.
  virtual ImportResult importScript(const std::wstring& path) = 0;
  // Waits for an import that an outer request is still waiting for.
  virtual void finishImportInFlight() = 0;

  // Waits, bounded, with the program's messages handled, until no other copy
  // of the program is changing the settings, then keeps them to this one
  // until unlockSettings (the calls nest). Taking them first finishes what a
  // run cut short began (see switch_journal.h); `relay` is in.reg's.
  virtual SettingsAccess lockSettings(const RelayAddress& relay) = 0;
  virtual void unlockSettings() = 0;
  // Notes the start under way, then keeps the user's setting.
  virtual SaveResult saveUserSettings(const RelayAddress& relay) = 0;
  // After in.reg: every connection follows what it set, recorded as the
  // relay's setting; the start's note goes.
  virtual void settleRelaySetting() = 0;
  // The settings are still the relay's (see relaySettingInPlace in proxy_backup.h).
  virtual bool relaySettingInPlace(const RelayAddress& relay) = 0;
  // The settings are the user's: drops the kept copy, the record and the note.
  virtual void forgetRelaySetting() = 0;
  // Notes the switch back under way, before out.reg.
  virtual void noteSwitchBack(const RelayAddress& relay) = 0;
  // Puts the user's setting back; the note goes once all of it is back.
  virtual RestoreResult restoreUserSettings() = 0;
  // Tells running programs, browsers above all, that the settings changed.
  virtual void announceSettingsChanged() = 0;

  virtual SweepResult endClientProcesses() = 0;

  // The relay's address as a registry script puts it in place; none when the
  // script names no relay with a usable port.
  virtual std::optional<RelayAddress> relayAddress(const std::wstring& script) = 0;
  // Something accepts connections on the relay's port now (asked briefly).
  virtual bool portAnswers(const RelayAddress& relay) = 0;
  // Who listens on the relay's port, as far as the system says.
  virtual PortHolder portHolder(const RelayAddress& relay) = 0;
  virtual bool clientProcessRunning() = 0;
  // Waits, bounded, with the program's messages handled, until no relay
  // client runs any more: ended processes take a moment to let go of the port.
  virtual void awaitClientsGone() = 0;
  // Waits, bounded, with the program's messages handled, until the port
  // completes a SOCKS5 greeting while the launched client runs, the launched
  // client ends, or the wait is abandoned; the client is kept either way.
  virtual RelayWait waitForRelay(const RelayAddress& relay) = 0;
  virtual void abandonRelayWait() = 0;
  // The browser's settings send it to this address.
  virtual bool proxyPointsAt(const RelayAddress& relay) = 0;
  // From now on the launched client's end reaches Controller::clientEnded;
  // releasing or ending the client stops listening.
  virtual void watchClient() = 0;
  // An exit or a log-off has begun: the program is on its way out.
  virtual bool programEnding() = 0;

 protected:
  ~Host() = default;
};

// Tells the user how a start or a stop went.
class Reporter {
 public:
  // Modal: returns when the user has dismissed the box.
  virtual void report(std::wstring_view text, MessageKind kind) = 0;

 protected:
  ~Reporter() = default;
};

// Starting and stopping the relay. It counts as running only once the client
// runs, the switch is in and the relay answers (or, for a relay on another
// machine, which cannot be checked, once the switch is in); the state changes
// before the report, so that anything running while the box is open already
// sees it. Every change of the settings happens with them locked among copies.
//
// Imports are never interleaved: a start asked for while one is waiting for
// its import is ignored; a stop asked for then waits for that import, takes
// over, and the start ends without a word; the same holds while the start
// waits for the relay's port. A stop asked for during a stop's import waits
// for that import and puts the user's settings back itself, so that it
// returns with the stop done (a log-off is answered only then); the stop
// under way reports.
class Controller {
 public:
  enum class Report { Box, Quiet };

  Controller(Host& host, Reporter& reporter) : host_(host), reporter_(reporter) {}

  bool running() const { return running_; }

  void start();
  void stop(Report report = Report::Box);
  // The launched client ended while the relay was on.
  void clientEnded();

 private:
  enum class Busy { No, Starting, Stopping };

  bool checkBeforeLaunch(const RelayAddress& relay);
  bool portAnswers(const RelayAddress& relay, bool& answers);
  bool startSteps(const std::wstring& client, const std::wstring& inScript);
  bool switchSteps(const std::wstring& client, const std::wstring& inScript, std::wstring& failure);
  bool waitForRelay(const std::wstring& client);
  std::optional<RelayAddress> relayOfInScript();
  SwitchBack switchBack(const std::optional<RelayAddress>& relay);
  void finishSwitchBackUnderWay();

  Host& host_;
  Reporter& reporter_;
  bool running_ = false;
  Busy busy_ = Busy::No;
  bool startOvertaken_ = false;
  // Set when a nested stop finished the switch back under way.
  bool switchBackFinished_ = false;
  RestoreResult finishedRestore_ = RestoreResult::NothingSaved;
  std::optional<RelayAddress> relay_;
};

}  // namespace relay
