#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/client_role.h"

// A torrc that Tor refuses: Tor exits at once, and asked again with
// --verify-config it says why in its [warn] and [err] lines.
namespace relay {

// What Tor's main returns when it cannot read or accept its configuration.
inline constexpr std::uint32_t kTorConfigFailedExit = 1;
// Of Tor's lines, the most a box shows.
inline constexpr std::size_t kTorComplaintsMax = 6;

struct TorrcRefusal {
  std::wstring torrc;
  std::vector<std::wstring> complaints;  // Tor's own words, printable, in order
};

// The messages of Tor's [warn] and [err] lines in its output, each once,
// printable and cut to a length a box takes, at most kTorComplaintsMax.
std::vector<std::wstring> torComplaints(std::string_view output);

// The user's torrc and Tor's words of it, when the check says Tor refuses
// it; none when there is no torrc, or the check found nothing wrong, or
// said nothing, or did not end by itself.
std::optional<TorrcRefusal> torrcRefusal(const ConfigCheck& check);

}  // namespace relay
