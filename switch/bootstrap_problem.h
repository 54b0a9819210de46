#pragma once

#include <string>
#include <string_view>

#include "control/bootstrap_status.h"

// What a problem Tor reported during its bootstrap means for the user.
namespace relay {

// Blocked: TLS handshakes with relays keep dying, as where a network stops
// Tor on purpose; bridges may get through. ClockSkew: the computer's clock is
// off, which no network setting cures.
enum class StallCause { Unknown, Connection, Blocked, ClockSkew };

StallCause stallCause(const BootstrapStatus& problem);

// Tor's REASON in plain words; nullptr for a reason without words of ours.
const wchar_t* reasonWords(const BootstrapStatus& problem);

// Tor's own words (its WARNING, its REASON) as the user may read them:
// printable ASCII kept, anything else shown as '?', cut to a length a
// message box takes.
std::wstring printableText(std::string_view torsWords);

}  // namespace relay
