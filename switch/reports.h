#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <vector>

#include "control/bootstrap_watch.h"
#include "ways/way_plan.h"
#include "switch/controller.h"
#include "switch/torrc_refusal.h"

// The plain-language texts of failed starts and stops: what failed, where we
// looked, what to do, and where the browser's settings stand.
namespace relay::reports {

std::wstring clientMissing(std::wstring_view programFolder);
std::wstring inScriptMissing(std::wstring_view programFolder);
std::wstring inScriptBroken(std::wstring_view path);
std::wstring clientDidNotRun(std::wstring_view path, std::uint32_t error);
// Once on, the browser's setting, read back, was no longer the relay's.
std::wstring settingTakenBack(std::wstring_view path, const RelayAddress& relay, std::wstring_view programFolder,
                              const SwitchBack& back);
// A path Tor would be given cannot pass its command line: the folder it lies in.
std::wstring folderUnreadable(std::wstring_view folder);
std::wstring cannotSave();
std::wstring inImportFailed(std::wstring_view path, const ImportResult& import, std::wstring_view programFolder,
                           const SwitchBack& back);
// The client ended before the relay answered; with the relay's address when
// the start waited for it.
std::wstring clientEnded(std::wstring_view path, std::uint32_t exitCode, const std::optional<RelayAddress>& relay,
                         std::wstring_view programFolder, const SwitchBack& back);
// Tor refused the user's torrc: the file and Tor's own words of it.
std::wstring torrcRefused(const TorrcRefusal& refusal, std::uint32_t exitCode, std::wstring_view programFolder,
                          const SwitchBack& back);
std::wstring relayNotAnswering(std::wstring_view path, const RelayAddress& relay, std::wstring_view programFolder,
                               const SwitchBack& back);
// Tor's bootstrap stopped making progress: where, Tor's reason, what to do.
std::wstring bootstrapStalled(const BootstrapWatch& watch, std::wstring_view programFolder, const SwitchBack& back);
// Every way in was tried, direct and the bundle's bridges: each one's end.
std::wstring everyWayFailed(const std::vector<WayTried>& ways, bool windowsBefore8, std::wstring_view programFolder,
                            const SwitchBack& back);
// The control connection closed while Tor was still on its way.
std::wstring controlLost(std::wstring_view path, const BootstrapStatus& latest, std::wstring_view programFolder,
                         const SwitchBack& back);
std::wstring controlSilent(std::wstring_view path, std::wstring_view programFolder, const SwitchBack& back);
std::wstring controlUnproven(std::wstring_view path, std::wstring_view programFolder, const SwitchBack& back);
// The client ended after its SOCKS port answered, on its way into the network.
std::wstring clientEndedWhileConnecting(std::wstring_view path, std::uint32_t exitCode, const BootstrapStatus& latest,
                                        std::wstring_view programFolder, const SwitchBack& back);
std::wstring portHeld(const RelayAddress& relay);
// Another program answered on the relay's port while the client started.
std::wstring portTaken(std::wstring_view path, const RelayAddress& relay, std::wstring_view programFolder,
                       const SwitchBack& back);
std::wstring relayUnusable(std::wstring_view path);
// The switch is in, to a relay that cannot be checked from here.
std::wstring relayElsewhere(const RelayAddress& relay);
std::wstring settingsBusy();
// With the relay's address when the browser still points at it.
std::wstring clientEndedWhileOn(std::uint32_t exitCode, const std::optional<RelayAddress>& relay);

// "host:port", an IPv6 host in brackets.
std::wstring addressText(const RelayAddress& relay);

// Empty when the stop went through without trouble.
std::wstring stopTrouble(const SweepResult& sweep, std::wstring_view programFolder, const SwitchBack& back);

}  // namespace relay::reports
