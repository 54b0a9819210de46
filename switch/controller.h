#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browser/proxy_backup.h"
#include "browser/scripts_role.h"
#include "browser/setting_role.h"
#include "client/client_role.h"
#include "helpers/relay_address.h"
#include "client/relay_port_role.h"
#include "ways/tor_control_role.h"
#include "ways/ways_role.h"

namespace relay {

enum class MessageKind { Error = 1, Information = 2 };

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

// The program around the switch: where it lives, and whether it is leaving.
class ProgramLife {
 public:
  virtual std::wstring programFolder() = 0;
  // An exit or a log-off has begun: the program is on its way out.
  virtual bool programEnding() = 0;

 protected:
  ~ProgramLife() = default;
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
// runs, the switch is in, the relay answers and Tor reports its bootstrap
// done (or, for a relay on another
// machine, which cannot be checked, once the switch is in); the state changes
// before the report, so that anything running while the box is open already
// sees it. Every change of the settings happens with them locked among copies.
//
// One start at a time: a start asked for while one is on its way, or while a
// stop puts the settings back, is ignored. A stop asked for during a start
// abandons the start's waits (finishing an import under way), ends the
// client and puts the settings back at once, so that it returns with the
// stop done (a log-off is answered only then); its box waits until the start
// has unwound and holds nothing, and the start ends without a word. A stop
// asked for during a stop's import waits for that import and puts the user's
// settings back itself; the stop under way reports. Every box of a start is
// shown once the start has let go of the settings.
class Controller {
 public:
  enum class Report { Box, Quiet };

  // What the switch works with, each role on its own.
  struct Roles {
    Client& client;
    RelayPort& port;
    TorControl& control;
    Ways& ways;
    Scripts& scripts;
    BrowserSetting& setting;
    ProgramLife& program;
  };

  Controller(Roles roles, Reporter& reporter)
      : client_(roles.client),
        port_(roles.port),
        control_(roles.control),
        ways_(roles.ways),
        scripts_(roles.scripts),
        setting_(roles.setting),
        program_(roles.program),
        reporter_(reporter) {}

  bool running() const { return running_; }

  void start();
  void stop(Report report = Report::Box);
  // The launched client ended while the relay was on.
  void clientEnded();

 private:
  enum class Busy { No, Starting, Stopping };
  class BusyScope;
  struct Said {
    std::wstring text;
    MessageKind kind;
  };

  void startSteps();
  // What the start, or a stop that took it over, says once the start has unwound.
  void say(std::wstring text, MessageKind kind);
  bool checkBeforeLaunch(const RelayAddress& relay);
  bool portAnswers(const RelayAddress& relay, bool& answers);
  bool launchAndSwitch(const std::wstring& client, const std::wstring& inScript);
  // Read back with the settings locked: the browser still points at the relay.
  bool relayStillSet();
  bool switchSteps(const std::wstring& client, const std::wstring& inScript);
  bool waitForRelay(const std::wstring& client);
  bool followBootstrap(const std::wstring& client);
  template <typename Words>
  bool undoStart(Words words);
  std::wstring clientEndedWords(const std::wstring& client, std::uint32_t exitCode,
                                const std::optional<RelayAddress>& relay, std::wstring_view folder,
                                const SwitchBack& back);
  std::optional<RelayAddress> relayOfInScript();
  SwitchBack switchBack(const std::optional<RelayAddress>& relay);
  void finishSwitchBackUnderWay();

  Client& client_;
  RelayPort& port_;
  TorControl& control_;
  Ways& ways_;
  Scripts& scripts_;
  BrowserSetting& setting_;
  ProgramLife& program_;
  Reporter& reporter_;
  bool running_ = false;
  Busy busy_ = Busy::No;
  bool startOvertaken_ = false;
  // Set when a nested stop finished the switch back under way.
  bool switchBackFinished_ = false;
  RestoreResult finishedRestore_ = RestoreResult::NothingSaved;
  std::optional<RelayAddress> relay_;
  std::optional<Said> said_;
};

}  // namespace relay
