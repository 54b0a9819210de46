/*
 * Turns the outcome of a start or a stop into the text of one message box, built as lines joined
 * by a carriage return, each line filled from a text pattern whose % marks take the arguments in
 * order. A start failure opens with the start-failed line. One that changed nothing ends with the
 * browser-unchanged line. One after the switch goes through afterUndo, which adds what undoing
 * could not do and then browserState's line on where the browser now points, both read from the
 * SwitchBack. stopTrouble returns an empty string when the stop met no trouble.
 */
#include "switch/reports.h"

#include <initializer_list>

#include "control/bootstrap_phrase.h"
#include "switch/bootstrap_problem.h"
#include "client/loader_status.h"
#include "resources/text_fill.h"
#include "resources/bootstrap_texts.h"
#include "resources/way_texts.h"
#include "resources/texts.h"

namespace relay::reports {
namespace {

const std::wstring_view kInName = scriptName(Script::In);
const std::wstring_view kOutName = scriptName(Script::Out);
// A lone carriage return, not CR LF, separates the lines of every report.
constexpr wchar_t kBreak = L'\r';

// The report's lines, joined by line breaks.
class Lines {
 public:
  Lines& operator<<(std::wstring_view line) {
    next();
    text_.append(line);
    return *this;
  }
  // A line from `pattern`, each % taking the next argument.
  Lines& fill(std::wstring_view pattern, std::initializer_list<std::wstring_view> args) {
    next();
    appendFilled(text_, pattern, args);
    return *this;
  }
  // Moves the text out, so call it once, as the last step; the moved-from string is valid but its
  // contents are unspecified.
  std::wstring take() { return std::move(text_); }

 private:
  // A break goes before each line but the first, so no report starts or ends with one; an empty
  // first line adds nothing, and the line after it then gets no break before it.
  void next() {
    if (!text_.empty()) text_ += kBreak;
  }
  std::wstring text_;
};

// The reason for a system error; kErrorOther, with the code, when it has no words.
const wchar_t* errorWords(std::uint32_t error) {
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
      return texts::kErrorOther;
  }
}

// For example, code 5 gives the access-denied words, and any code without a case of its own gives
// kErrorOther; either way the code is filled in as a number.
std::wstring errorReason(std::uint32_t error) { return fill(errorWords(error), {Number(error)}); }

// Adds one line on why importing the script named `name` went wrong. Imported and NotRun share the
// last case with any other status, which reads import.code as a system error; the callers shown
// call this only when the import is not ok.
Lines& importProblem(Lines& lines, std::wstring_view name, const ImportResult& import) {
  switch (import.status) {
    case ImportResult::Status::Failed:
      return lines.fill(texts::kImportFailed, {name, Number(import.code)});
    case ImportResult::Status::TimedOut:
      return lines.fill(texts::kImportTimedOut, {Number(kImportLimitSeconds), name});
    case ImportResult::Status::NotAScript:
      return lines.fill(texts::kNotAScript, {name});
    case ImportResult::Status::NoEffect:
      return lines.fill(texts::kImportNoEffect, {name});
    case ImportResult::Status::NotRun:
    case ImportResult::Status::Imported:
    default:
      return lines.fill(texts::kEditorDidNotRun, {errorReason(import.code)});
  }
}

}  // namespace

std::wstring addressText(const RelayAddress& relay) {
  const std::wstring_view host = relay.host;
  return fill(host.find(L':') != std::wstring_view::npos ? L"[%]:%" : L"%:%", {host, Number(relay.port)});
}

namespace {

// The user's own values count as back also when their connection list could not be read.
bool userSettingBack(const SwitchBack& back) {
  return back.restore == RestoreResult::Restored || back.restore == RestoreResult::ConnectionsUnreadable;
}

// The browser counts as off the relay when it was left alone, when the user's values came back, or
// when out.reg was found and imported without trouble.
bool browserRestored(const SwitchBack& back) {
  return back.leftAlone || userSettingBack(back) || (back.outScriptFound && back.outImport.ok());
}

// Gives one line, or two for ConnectionsUnreadable, which adds its advice. The checks run in
// order, so a read-back still on the relay outranks everything. With out.reg imported but the
// user's values not back, Failed picks kBrowserProxyOffNotYours and any other result picks
// kBrowserProxyOff.
Lines& browserState(Lines& lines, const SwitchBack& back) {
  if (back.stillOnRelay && back.relay) return lines.fill(texts::kBrowserStillOnRelay, {addressText(*back.relay)});
  if (back.leftAlone) return lines << texts::kBrowserNotOnRelayLeftAlone;
  if (back.restore == RestoreResult::Restored) return lines << texts::kBrowserRestored;
  if (back.restore == RestoreResult::ConnectionsUnreadable) {
    return lines << texts::kBrowserRestoredButConnections << texts::kCheckConnections;
  }
  if (!back.outScriptFound || !back.outImport.ok()) return lines << texts::kBrowserNotRestored;
  return lines << (back.restore == RestoreResult::Failed ? texts::kBrowserProxyOffNotYours : texts::kBrowserProxyOff);
}

// A start that failed after the switch, its problem and advice already in
// `lines`: what the undo could not do, and where the browser stands.
std::wstring afterUndo(Lines& lines, std::wstring_view programFolder, const SwitchBack& back) {
  // A busy lock outranks the rest: the way back never ran, so out.reg was never looked for.
  if (back.settingsBusy) {
    lines.fill(texts::kSettingsBusy, {Number(kSettingsWaitSeconds)});
  } else if (!back.leftAlone && (!browserRestored(back) || back.stillOnRelay)) {
    // Left alone, the way back was not taken: out.reg was not looked for.
    if (!back.outScriptFound) {
      // Out.reg's trouble is told only when it mattered: the browser is not back, or a read-back
      // still finds it on the relay. A missing out.reg is told together with the folder searched.
      lines << texts::kOutScriptNotFound << texts::kLookedIn << programFolder;
    } else if (!back.outImport.ok()) {
      importProblem(lines, kOutName, back.outImport);
    }
  }
  // Every undone start ends with where the browser stands, even when the settings were busy.
  return browserState(lines, back).take();
}

// A start that failed after the switch, its problem already in `lines`:
// where, what to do, what the undo could not do, and where the browser stands.
std::wstring startUndone(Lines& lines, std::wstring_view path, std::wstring_view advice,
                         std::wstring_view programFolder, const SwitchBack& back) {
  // The path of what failed and the advice for it come between the problem and the undo's account.
  lines << path << advice;
  return afterUndo(lines, programFolder, back);
}

// A start that failed before anything was changed.
std::wstring startUntouched(Lines& lines, std::initializer_list<std::wstring_view> rest) {
  // Nothing was changed yet, so instead of the undo's account the report ends by saying the
  // browser is as it was.
  for (std::wstring_view line : rest) lines << line;
  return (lines << texts::kBrowserUnchanged).take();
}

// Opens every start failure; relayElsewhere and clientEndedWhileOn build their own Lines without
// it, since neither reports a failed start.
Lines startFailed() {
  Lines lines;
  lines << texts::kStartFailed;
  return lines;
}

}  // namespace

std::wstring clientMissing(std::wstring_view programFolder) {
  Lines lines = startFailed();
  return startUntouched(lines << texts::kClientNotFound,
                        {texts::kLookedIn, programFolder, texts::kAndSearchPath, texts::kPutClientBeside});
}

std::wstring inScriptMissing(std::wstring_view programFolder) {
  Lines lines = startFailed();
  return startUntouched(lines << texts::kInScriptNotFound, {texts::kLookedIn, programFolder, texts::kPutInScriptBack});
}

std::wstring inScriptBroken(std::wstring_view path) {
  Lines lines = startFailed();
  return startUntouched(lines.fill(texts::kNotAScript, {kInName}), {path, texts::kPutInScriptBack});
}

std::wstring clientDidNotRun(std::wstring_view path, std::uint32_t error) {
  // Past MAX_PATH, Windows reports a folder it cannot start a program in as
  // missing or invalid (267, ERROR_DIRECTORY): the length is the reason.
  constexpr std::size_t kMaxPath = 260;
  // A path of 300 characters failing with 3, 206 or 267 is reported as too long, with advice to
  // move to a shorter path. The same path failing with 5 gets the access-denied words and the
  // plain check-the-client advice.
  const bool tooLong = path.size() >= kMaxPath && (error == 3 || error == 206 || error == 267);
  Lines lines = startFailed();
  if (tooLong) {
    // The %% pattern sets the two texts side by side on one line: the general failure, then its
    // reason.
    lines.fill(L"%%", {texts::kClientDidNotRun, texts::kErrorPathTooLong});
  } else {
    lines.fill(L"%%", {texts::kClientDidNotRun, errorReason(error)});
  }
  return startUntouched(lines, {path, tooLong ? texts::kMoveToShorterPath : texts::kCheckClient});
}

std::wstring folderUnreadable(std::wstring_view folder) {
  Lines lines = startFailed();
  return startUntouched(lines << texts::kFolderUnreadable, {folder, texts::kMoveToPlainFolder});
}

// No path or browser-state line follows. The controller says this both when the lock finds
// unrecovered settings and when saving the user's values fails, before in.reg is imported.
std::wstring cannotSave() { return (startFailed() << texts::kCannotSave << texts::kCheckRegistryAccess).take(); }

std::wstring inImportFailed(std::wstring_view path, const ImportResult& import, std::wstring_view programFolder,
                           const SwitchBack& back) {
  Lines lines = startFailed();
  return startUndone(importProblem(lines, kInName, import), path, texts::kCheckInScript, programFolder, back);
}

std::wstring clientEnded(std::wstring_view path, std::uint32_t exitCode, const std::optional<RelayAddress>& relay,
                         std::wstring_view programFolder, const SwitchBack& back) {
  Lines lines = startFailed();
  // An exit code that loaderStatus knows brings its own reason and advice, with the code shown in
  // hexadecimal. Only otherwise does the presence of a relay choose the wording.
  if (const LoaderStatus* status = loaderStatus(exitCode)) {
    lines.fill(texts::kClientCouldNotLoad, {status->reason, Number(exitCode, 16)});
    return startUndone(lines, path, status->advice, programFolder, back);
  }
  // The controller passes no relay when it never waited on one, as for a relay on another machine,
  // so the client is said to have ended at once.
  if (relay) {
    lines.fill(texts::kClientEndedBeforeAnswer, {addressText(*relay), Number(exitCode)});
  } else {
    lines.fill(texts::kClientEndedAtOnce, {Number(exitCode)});
  }
  return startUndone(lines, path, texts::kCheckClientRuns, programFolder, back);
}

std::wstring torrcRefused(const TorrcRefusal& refusal, std::uint32_t exitCode, std::wstring_view programFolder,
                          const SwitchBack& back) {
  Lines lines = startFailed();
  // The torrc path, then Tor's complaints one per line, then the advice. There is no client path
  // line, so afterUndo follows directly.
  lines.fill(texts::kTorrcRefused, {Number(exitCode)}) << refusal.torrc << texts::kTorSays;
  for (const std::wstring& complaint : refusal.complaints) lines << complaint;
  lines << texts::kFixTorrc;
  return afterUndo(lines, programFolder, back);
}

std::wstring relayNotAnswering(std::wstring_view path, const RelayAddress& relay, std::wstring_view programFolder,
                               const SwitchBack& back) {
  Lines lines = startFailed();
  lines.fill(texts::kRelayNotAnswering, {Number(kRelayWaitSeconds), addressText(relay)});
  // The advice names only the relay's port; the line above names the whole address.
  return startUndone(lines, path, fill(texts::kCheckClientPort, {Number(relay.port)}), programFolder, back);
}

namespace {

constexpr std::uint64_t kMsPerSecond = 1000;

// Why Tor stopped, as far as it said, and what to do about it.
Lines& stallReason(Lines& lines, const std::optional<BootstrapStatus>& problem) {
  // With no problem reported by Tor, the report says so and falls back to advising a check of the
  // connection.
  if (!problem) return lines << texts::kTorGaveNoReason << texts::kCheckConnection;
  const StallCause cause = stallCause(*problem);
  const std::wstring warning = printableText(problem->warning);
  const wchar_t* words = reasonWords(*problem);
  // A blocked network is named even without a warning from Tor, using its raw reason instead.
  // Otherwise our words and Tor's warning are both shown when both exist, either one alone, or
  // else the no-reason line.
  if (cause == StallCause::Blocked) {
    lines.fill(texts::kNetworkBlocksTor, {warning.empty() ? printableText(problem->reason) : warning});
  } else if (words && !warning.empty()) {
    lines.fill(texts::kTorsReasonExplained, {words, warning});
  } else if (words || !warning.empty()) {
    lines.fill(texts::kTorsReason, {words ? std::wstring_view(words) : warning});
  } else {
    lines << texts::kTorGaveNoReason;
  }
  // Advice follows the cause: bridges for a blocked network, the clock for a skew, the connection
  // for anything else.
  if (cause == StallCause::Blocked) return lines << texts::kUseBridges;
  return lines << (cause == StallCause::ClockSkew ? texts::kFixClock : texts::kCheckConnection);
}

}  // namespace

std::wstring bootstrapStalled(const BootstrapWatch& watch, std::wstring_view programFolder, const SwitchBack& back) {
  const BootstrapStatus& latest = watch.latest();
  Lines lines = startFailed();
  lines.fill(texts::kBootstrapStalled,
             {percentText(latest.progress), phaseWords(latest.tag),
              Number(static_cast<std::uint32_t>(watch.stalledForMs() / kMsPerSecond))});
  return afterUndo(stallReason(lines, watch.problem()), programFolder, back);
}

namespace {

// The direct way has its own label. Any other way gets the bridges label filled with the way's
// name, each narrow character widened as it stands.
std::wstring wayLabel(Way way) {
  if (way == Way::Direct) return texts::kWayDirect;
  const std::string_view name = wayName(way);
  return fill(texts::kWayBridges, {std::wstring(name.begin(), name.end())});
}

// Why a way was left, in words of ours or Tor's.
std::wstring wayEndWords(const WayTried& way, bool windowsBefore8) {
  // Whole seconds, truncated, of the time the way stayed quiet; the no-proxies and stalled cases
  // use it.
  const std::uint32_t quietSeconds = static_cast<std::uint32_t>(way.quietMs / kMsPerSecond);
  switch (way.end) {
    case WayEnd::Warned: {
      // With no problem, or with neither our words nor Tor's warning, the way gets the generic
      // failure. Our words win over Tor's warning when both exist.
      if (!way.problem) return texts::kWayTorFailed;
      const wchar_t* words = reasonWords(*way.problem);
      const std::wstring warning = printableText(way.problem->warning);
      if (!words && warning.empty()) return texts::kWayTorFailed;
      return fill(texts::kWayTorSaid, {words ? std::wstring_view(words) : std::wstring_view(warning)});
    }
    case WayEnd::BridgeUnreachable:
      return texts::kWayBridgesUnreachable;
    case WayEnd::BrokerUnreachable:
      return texts::kWayBrokerUnreachable;
    case WayEnd::NoProxies:
      return fill(texts::kWayNoProxies, {Number(quietSeconds)});
    case WayEnd::TransportMissing:
      return fill(texts::kWayProgramWouldNotStart, {way.program});
    case WayEnd::TransportEnds:
      // Go's programs end with 2 on a crash or a bad flag; on Windows 7
      // today's Go cannot run at all.
      if (way.status == 2 && windowsBefore8) return fill(texts::kWayProgramNeedsNewerWindows, {way.program});
      return fill(texts::kWayProgramEnds, {way.program, Number(static_cast<std::uint32_t>(way.status))});
    case WayEnd::Refused:
      return texts::kWayRefused;
    // Stalled and any end not listed share the quiet-time words. ProgramMissing would land here
    // too, but everyWayFailed handles it first.
    case WayEnd::Stalled:
    default:
      return fill(texts::kWayStalled, {Number(quietSeconds)});
  }
}

// Advice that comes before the private bridges': the machine itself.
void causeAdvice(Lines& lines, const std::vector<WayTried>& ways) {
  // Both flags gather over every way, so each piece of advice appears once however many ways hit
  // it, the clock advice before the connection advice.
  bool offline = false;
  bool clockWrong = false;
  for (const WayTried& way : ways) {
    if (!way.problem) continue;
    // Tor's reason must equal NOROUTE exactly.
    offline = offline || way.problem->reason == "NOROUTE";
    clockWrong = clockWrong || stallCause(*way.problem) == StallCause::ClockSkew;
  }
  if (clockWrong) lines << texts::kWaysClockWrong << texts::kFixClock;
  if (offline) lines << texts::kWaysOffline << texts::kCheckConnection;
}

}  // namespace

std::wstring everyWayFailed(const std::vector<WayTried>& ways, bool windowsBefore8, std::wstring_view programFolder,
                            const SwitchBack& back) {
  Lines lines = startFailed();
  lines << texts::kEveryWayFailed;
  // One line per way, in vector order: a missing program, the furthest phase reached with why the
  // way ended, or that it got no further.
  for (const WayTried& way : ways) {
    // A program never found was never asked for: nothing of Tor's to say.
    if (way.end == WayEnd::ProgramMissing) {
      lines.fill(texts::kWayProgramMissing, {wayLabel(way.way), way.program});
    } else if (way.reached) {
      lines.fill(texts::kWayStopped, {wayLabel(way.way), percentText(way.reached->progress),
                                      phaseWords(way.reached->tag), wayEndWords(way, windowsBefore8)});
    } else {
      lines.fill(texts::kWayNoFurther, {wayLabel(way.way), wayEndWords(way, windowsBefore8)});
    }
  }
  causeAdvice(lines, ways);
  // Advice on the machine itself comes first; the suggestion of a private bridge always closes the
  // list.
  lines << texts::kGetPrivateBridge;
  return afterUndo(lines, programFolder, back);
}

std::wstring controlLost(std::wstring_view path, const BootstrapStatus& latest, std::wstring_view programFolder,
                         const SwitchBack& back) {
  Lines lines = startFailed();
  lines.fill(texts::kControlLost, {percentText(latest.progress), phaseWords(latest.tag)});
  return startUndone(lines, path, texts::kCheckClientRuns, programFolder, back);
}

std::wstring controlSilent(std::wstring_view path, std::wstring_view programFolder, const SwitchBack& back) {
  Lines lines = startFailed();
  // kControlWaitMs is shown in whole seconds, truncated.
  lines.fill(texts::kControlSilent, {Number(kControlWaitMs / 1000)});
  return startUndone(lines, path, texts::kCheckClientRuns, programFolder, back);
}

std::wstring controlUnproven(std::wstring_view path, std::wstring_view programFolder, const SwitchBack& back) {
  Lines lines = startFailed();
  lines << texts::kControlUnproven;
  return startUndone(lines, path, texts::kEndImpostor, programFolder, back);
}

std::wstring clientEndedWhileConnecting(std::wstring_view path, std::uint32_t exitCode, const BootstrapStatus& latest,
                                        std::wstring_view programFolder, const SwitchBack& back) {
  Lines lines = startFailed();
  lines.fill(texts::kClientEndedWhileConnecting,
             {percentText(latest.progress), phaseWords(latest.tag), Number(exitCode)});
  return startUndone(lines, path, texts::kCheckClientRuns, programFolder, back);
}

std::wstring settingTakenBack(std::wstring_view path, const RelayAddress& relay, std::wstring_view programFolder,
                              const SwitchBack& back) {
  Lines lines = startFailed();
  lines.fill(texts::kSettingTakenBack, {addressText(relay)});
  // The controller marks this SwitchBack as left alone, so afterUndo adds nothing about out.reg
  // and browserState says the settings were left as they were.
  return startUndone(lines, path, texts::kOneCopyAtATime, programFolder, back);
}

std::wstring portHeld(const RelayAddress& relay) {
  Lines lines = startFailed();
  // Said before launch, so the browser is unchanged. portTaken below has the same first line but
  // comes after the switch and goes through the undo.
  return startUntouched(lines.fill(texts::kPortHeld, {addressText(relay)}), {texts::kFreePort});
}

std::wstring portTaken(std::wstring_view path, const RelayAddress& relay, std::wstring_view programFolder,
                       const SwitchBack& back) {
  Lines lines = startFailed();
  lines.fill(texts::kPortHeld, {addressText(relay)});
  return startUndone(lines, path, texts::kFreePort, programFolder, back);
}

std::wstring relayUnusable(std::wstring_view path) {
  Lines lines = startFailed();
  return startUntouched(lines << texts::kRelayUnusable, {path, texts::kCheckInScript});
}

// Not a failure: said as information after a start whose relay is on another machine and could not
// be checked.
std::wstring relayElsewhere(const RelayAddress& relay) {
  Lines lines;
  lines.fill(texts::kRelayElsewhere, {addressText(relay)});
  return (lines << texts::kRelayNotChecked).take();
}

std::wstring settingsBusy() {
  Lines lines = startFailed();
  return startUntouched(lines.fill(texts::kSettingsBusy, {Number(kSettingsWaitSeconds)}), {texts::kTryLater});
}

std::wstring clientEndedWhileOn(std::uint32_t exitCode, const std::optional<RelayAddress>& relay) {
  Lines lines;
  lines.fill(texts::kClientEndedWhileOn, {Number(exitCode)});
  // The controller passes a relay only when a read-back still finds the browser on it; that adds
  // the line saying nothing passes.
  if (relay) lines.fill(texts::kStillOnRelayNothingPasses, {addressText(*relay)});
  return (lines << texts::kStartOrStop).take();
}

std::wstring stopTrouble(const SweepResult& sweep, std::wstring_view programFolder, const SwitchBack& back) {
  // Clients count as left when the process list could not be read at all, or when some clients
  // could not be ended.
  const bool clientsLeft = !sweep.listed || sweep.notEnded > 0;
  const bool busy = back.settingsBusy;
  // A missing out.reg matters only when the way back ran (not left alone, not busy) and the user's
  // own values did not come back either.
  const bool outMissing = !back.leftAlone && !busy && !back.outScriptFound && !userSettingBack(back);
  const bool importTrouble = !back.leftAlone && back.outScriptFound && !back.outImport.ok();
  const bool restoreTrouble = !back.leftAlone && back.restore == RestoreResult::Failed;
  const bool connectionsTrouble = back.restore == RestoreResult::ConnectionsUnreadable;
  // With no trouble of any kind the result is empty, and the controller then reports the plain
  // stopped text as information.
  if (!clientsLeft && !busy && !outMissing && !importTrouble && !restoreTrouble && !connectionsTrouble &&
      !back.stillOnRelay) {
    return {};
  }

  Lines lines;
  lines << texts::kStopTrouble;
  if (busy) lines.fill(texts::kSettingsBusy, {Number(kSettingsWaitSeconds)});
  if (!sweep.listed) lines << texts::kNoProcessList;
  if (sweep.notEnded > 0) lines.fill(texts::kClientsNotEnded, {Number(static_cast<std::uint32_t>(sweep.notEnded))});
  if (outMissing) lines << texts::kOutScriptNotFound << texts::kLookedIn << programFolder;
  // After the import problem, one more line sets the program folder and out.reg's name side by
  // side.
  if (importTrouble) importProblem(lines, kOutName, back.outImport).fill(L"%%", {programFolder, kOutName});
  if (restoreTrouble) lines << texts::kCannotRestore;
  browserState(lines, back);
  if (clientsLeft) lines << texts::kEndClientsYourself;
  // Example: a sweep that listed processes but left 2 running, with the browser restored, gives
  // the trouble headline, the count, the browser line and the advice to end the clients, with no
  // stop-again line. Whenever out.reg was missing, advice to put it back replaces the stop-again
  // advice.
  if (outMissing) {
    lines << texts::kPutOutScriptBack;
  } else if (busy || !browserRestored(back) || restoreTrouble || back.stillOnRelay) {
    lines << texts::kStopAgain;
  }
  return lines.take();
}

}  // namespace relay::reports
