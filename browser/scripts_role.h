#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "helpers/relay_address.h"

namespace relay {

enum class Script { In, Out };

// The scripts' file names, as the user finds them beside the program.
constexpr const wchar_t* scriptName(Script script) { return script == Script::In ? L"in.reg" : L"out.reg"; }

// How long an import may take.
inline constexpr std::uint32_t kImportLimitSeconds = 15;

struct ImportResult {
  // NotAScript: the file is no registry script, so it was not handed over.
  // NoEffect: imported, yet the browser is not switched to the relay.
  enum class Status { Imported, Failed, TimedOut, NotRun, NotAScript, NoEffect };
  Status status = Status::NotRun;
  std::uint32_t code = 0;  // the import tool's exit code, or the system's error when not run
  bool ok() const { return status == Status::Imported; }
};

// The registry scripts beside the program: found, read for the relay they
// name, and imported silently.
class Scripts {
 public:
  virtual std::optional<std::wstring> findScript(Script script) = 0;
  // Starts like a registry script; an empty or foreign file does not.
  virtual bool isRegistryScript(const std::wstring& path) = 0;
  // The relay's address as a registry script puts it in place; none when the
  // script names no relay with a usable port.
  virtual std::optional<RelayAddress> relayAddress(const std::wstring& script) = 0;
  // Runs the silent import and waits for it, bounded, with the program's
  // messages handled meanwhile; so other requests may arrive during it.
  virtual ImportResult importScript(const std::wstring& path) = 0;
  // Waits for an import that an outer request is still waiting for.
  virtual void finishImportInFlight() = 0;

 protected:
  ~Scripts() = default;
};

}  // namespace relay
