/*
 * Maps the REASON names Tor reports to the program's own texts, found by a linear scan of a fixed
 * table.
 */
#include "control/tor_reasons.h"

#include "resources/bootstrap_texts.h"
#include "resources/network_texts.h"

namespace relay {
namespace {

// DONE and MISC have no text of ours but count as ended handshakes; lookup is by exact,
// case-sensitive name, and the first match is returned.
constexpr TorReason kReasons[] = {
    {"CONNECTREFUSED", texts::kReasonRefused, false},
    {"CONNECTRESET", texts::kReasonReset, true},
    {"TIMEOUT", texts::kReasonTimeout, true},
    {"NOROUTE", texts::kReasonNoRoute, false},
    {"IOERROR", texts::kReasonIoError, true},
    {"RESOURCELIMIT", texts::kReasonResourceLimit, false},
    {"IDENTITY", texts::kReasonIdentity, false},
    {"PT_MISSING", texts::kReasonTransportMissing, false},
    {"CLOCK_SKEW", texts::kReasonClockSkew, false},
    {"DONE", nullptr, true},
    {"MISC", nullptr, true},
    {"DIR_ALL_UNREACHABLE", texts::kCircuitsLostUnreachable, false},
    {"CLOCK_JUMPED", texts::kCircuitsLostClockJumped, false},
    {"EXTERNAL_ADDRESS", texts::kCircuitsLostAddressChanged, false},
};

}  // namespace

const TorReason* torReason(std::string_view name) {
  for (const TorReason& reason : kReasons) {
    if (reason.name == name) return &reason;
  }
  return nullptr;
}

}  // namespace relay
