#include "relay/reports.h"

#include <initializer_list>
#include <iterator>

#include "relay/loader_status.h"
#include "resources/texts.h"

namespace relay::reports {
namespace {

const std::wstring_view kInName = scriptName(Script::In);
const std::wstring_view kOutName = scriptName(Script::Out);
constexpr wchar_t kBreak = L'\r';

// Each % in `pattern` takes the next argument.
std::wstring fill(std::wstring_view pattern, std::initializer_list<std::wstring_view> args) {
  std::wstring text;
  auto arg = args.begin();
  for (wchar_t c : pattern) {
    if (c == L'%' && arg != args.end()) {
      text += *arg++;
    } else {
      text += c;
    }
  }
  return text;
}

// By hand: the library's formatting would pull its whole printf into the exe.
// Hexadecimal numbers are written as Windows writes status codes: 0xC0000135.
std::wstring number(std::uint32_t n, std::uint32_t base = 10) {
  wchar_t digits[12];
  std::size_t count = 0;
  do {
    digits[count++] = L"0123456789ABCDEF"[n % base];
    n /= base;
  } while (n != 0 || (base == 16 && count < 8));
  if (base == 16) {
    digits[count++] = L'x';
    digits[count++] = L'0';
  }
  return std::wstring(std::make_reverse_iterator(digits + count), std::make_reverse_iterator(digits));
}

class Lines {
 public:
  Lines& operator<<(std::wstring_view line) {
    if (!text_.empty()) text_ += kBreak;
    text_ += line;
    return *this;
  }
  std::wstring take() { return std::move(text_); }

 private:
  std::wstring text_;
};

std::wstring errorReason(std::uint32_t error) {
  switch (error) {
    case 2:  // ERROR_FILE_NOT_FOUND
    case 3:  // ERROR_PATH_NOT_FOUND
      return texts::kErrorFileNotFound;
    case 5:  // ERROR_ACCESS_DENIED
      return texts::kErrorAccessDenied;
    case 11:   // ERROR_BAD_FORMAT
    case 193:  // ERROR_BAD_EXE_FORMAT
    case 216:  // ERROR_EXE_MACHINE_TYPE_MISMATCH
      return texts::kErrorNotAProgram;
    case 740:  // ERROR_ELEVATION_REQUIRED
      return texts::kErrorNeedsElevation;
    case 206:  // ERROR_FILENAME_EXCED_RANGE
      return texts::kErrorPathTooLong;
    default:
      return fill(texts::kErrorOther, {number(error)});
  }
}

std::wstring importProblem(std::wstring_view name, const ImportResult& import) {
  switch (import.status) {
    case ImportResult::Status::Failed:
      return fill(texts::kImportFailed, {name, number(import.code)});
    case ImportResult::Status::TimedOut:
      return fill(texts::kImportTimedOut, {number(kImportLimitSeconds), name});
    case ImportResult::Status::NotAScript:
      return fill(texts::kNotAScript, {name});
    case ImportResult::Status::NoEffect:
      return fill(texts::kImportNoEffect, {name});
    case ImportResult::Status::NotRun:
    case ImportResult::Status::Imported:
    default:
      return fill(texts::kEditorDidNotRun, {errorReason(import.code)});
  }
}

}  // namespace

std::wstring addressText(const RelayAddress& relay) {
  const std::wstring_view host = relay.host;
  return fill(host.find(L':') != std::wstring_view::npos ? L"[%]:%" : L"%:%", {host, number(relay.port)});
}

namespace {

bool browserRestored(const SwitchBack& back) {
  return back.leftAlone || back.restore == RestoreResult::Restored || (back.outScriptFound && back.outImport.ok());
}

std::wstring browserState(const SwitchBack& back) {
  if (back.stillOnRelay && back.relay) return fill(texts::kBrowserStillOnRelay, {addressText(*back.relay)});
  if (back.leftAlone) return texts::kBrowserUnchanged;
  if (back.restore == RestoreResult::Restored) return texts::kBrowserRestored;
  if (!back.outScriptFound || !back.outImport.ok()) return texts::kBrowserNotRestored;
  return back.restore == RestoreResult::Failed ? texts::kBrowserProxyOffNotYours : texts::kBrowserProxyOff;
}

// The problems of putting the settings back, for a start that is undone.
void undoProblems(Lines& lines, std::wstring_view programFolder, const SwitchBack& back) {
  if (browserRestored(back) && !back.stillOnRelay) return;
  if (!back.outScriptFound) {
    lines << texts::kOutScriptNotFound << texts::kLookedIn << programFolder;
  } else if (!back.outImport.ok()) {
    lines << importProblem(kOutName, back.outImport);
  }
}

// A start that failed after the switch: what failed, where, what to do,
// what the undo could not do, and where the browser stands.
std::wstring startUndone(std::wstring_view problem, std::wstring_view path, std::wstring_view advice,
                         std::wstring_view programFolder, const SwitchBack& back) {
  Lines lines;
  lines << texts::kStartFailed << problem << path << advice;
  undoProblems(lines, programFolder, back);
  return (lines << browserState(back)).take();
}

}  // namespace

std::wstring clientMissing(std::wstring_view programFolder) {
  return (Lines() << texts::kStartFailed << texts::kClientNotFound << texts::kLookedIn << programFolder
                  << texts::kAndSearchPath << texts::kPutClientBeside << texts::kBrowserUnchanged)
      .take();
}

std::wstring inScriptMissing(std::wstring_view programFolder) {
  return (Lines() << texts::kStartFailed << texts::kInScriptNotFound << texts::kLookedIn << programFolder
                  << texts::kPutInScriptBack << texts::kBrowserUnchanged)
      .take();
}

std::wstring inScriptBroken(std::wstring_view path) {
  return (Lines() << texts::kStartFailed << fill(texts::kNotAScript, {kInName}) << path << texts::kPutInScriptBack
                  << texts::kBrowserUnchanged)
      .take();
}

std::wstring clientDidNotRun(std::wstring_view path, std::uint32_t error) {
  // Past MAX_PATH, Windows reports a folder it cannot start a program in as
  // missing or invalid (267, ERROR_DIRECTORY): the length is the reason.
  constexpr std::size_t kMaxPath = 260;
  const bool tooLong = path.size() >= kMaxPath && (error == 3 || error == 206 || error == 267);
  return (Lines() << texts::kStartFailed
                  << std::wstring(texts::kClientDidNotRun) + (tooLong ? texts::kErrorPathTooLong : errorReason(error))
                  << path << (tooLong ? texts::kMoveToShorterPath : texts::kCheckClient) << texts::kBrowserUnchanged)
      .take();
}

std::wstring cannotSave() {
  return (Lines() << texts::kStartFailed << texts::kCannotSave << texts::kCheckRegistryAccess).take();
}

std::wstring inImportFailed(std::wstring_view path, const ImportResult& import, std::wstring_view programFolder,
                           const SwitchBack& back) {
  return startUndone(importProblem(kInName, import), path, texts::kCheckInScript, programFolder, back);
}

std::wstring clientEnded(std::wstring_view path, std::uint32_t exitCode, const std::optional<RelayAddress>& relay,
                         std::wstring_view programFolder, const SwitchBack& back) {
  if (const LoaderStatus* status = loaderStatus(exitCode)) {
    return startUndone(fill(texts::kClientCouldNotLoad, {status->reason, number(exitCode, 16)}), path,
                       status->advice, programFolder, back);
  }
  return startUndone(relay ? fill(texts::kClientEndedBeforeAnswer, {addressText(*relay), number(exitCode)})
                           : fill(texts::kClientEndedAtOnce, {number(exitCode)}),
                     path, texts::kCheckClientRuns, programFolder, back);
}

std::wstring relayNotAnswering(std::wstring_view path, const RelayAddress& relay, std::wstring_view programFolder,
                               const SwitchBack& back) {
  return startUndone(fill(texts::kRelayNotAnswering, {number(kRelayWaitSeconds), addressText(relay)}), path,
                     fill(texts::kCheckClientPort, {number(relay.port)}), programFolder, back);
}

std::wstring portHeld(const RelayAddress& relay) {
  return (Lines() << texts::kStartFailed << fill(texts::kPortHeld, {addressText(relay)}) << texts::kFreePort
                  << texts::kBrowserUnchanged)
      .take();
}

std::wstring clientEndedWhileOn(std::uint32_t exitCode, const std::optional<RelayAddress>& relay) {
  Lines lines;
  lines << fill(texts::kClientEndedWhileOn, {number(exitCode)});
  if (relay) lines << fill(texts::kStillOnRelayNothingPasses, {addressText(*relay)});
  return (lines << texts::kStartOrStop).take();
}

std::wstring stopTrouble(const SweepResult& sweep, std::wstring_view programFolder, const SwitchBack& back) {
  const bool clientsLeft = !sweep.listed || sweep.notEnded > 0;
  const bool outMissing = !back.leftAlone && !back.outScriptFound && back.restore != RestoreResult::Restored;
  const bool importTrouble = !back.leftAlone && back.outScriptFound && !back.outImport.ok();
  const bool restoreTrouble = !back.leftAlone && back.restore == RestoreResult::Failed;
  if (!clientsLeft && !outMissing && !importTrouble && !restoreTrouble && !back.stillOnRelay) return {};

  Lines lines;
  lines << texts::kStopTrouble;
  if (!sweep.listed) lines << texts::kNoProcessList;
  if (sweep.notEnded > 0) lines << fill(texts::kClientsNotEnded, {number(static_cast<std::uint32_t>(sweep.notEnded))});
  if (outMissing) lines << texts::kOutScriptNotFound << texts::kLookedIn << programFolder;
  if (importTrouble) lines << importProblem(kOutName, back.outImport) << std::wstring(programFolder) + scriptName(Script::Out);
  if (restoreTrouble) lines << texts::kCannotRestore;
  lines << browserState(back);
  if (clientsLeft) lines << texts::kEndClientsYourself;
  if (outMissing) {
    lines << texts::kPutOutScriptBack;
  } else if (!browserRestored(back) || restoreTrouble || back.stillOnRelay) {
    lines << texts::kStopAgain;
  }
  return lines.take();
}

}  // namespace relay::reports
