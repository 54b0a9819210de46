#include "switch/bootstrap_problem.h"

#include <string_view>

#include "resources/bootstrap_texts.h"

namespace relay {
namespace {

constexpr std::size_t kWordsMax = 160;

struct Reason {
  std::string_view name;
  const wchar_t* words;
  // A relay that accepted the connection and then dropped it or went silent
  // during the TLS handshake: what a censor's middlebox does.
  bool endsHandshake;
};

// Tor's reasons for a failed connection to a relay (or its clock's).
constexpr Reason kReasons[] = {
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
};

// The phases in which the TCP connection stands and TLS is being spoken.
constexpr std::string_view kHandshakePhases[] = {"conn_done", "handshake", "ap_conn_done", "ap_handshake"};

const Reason* reasonOf(const BootstrapStatus& problem) {
  for (const Reason& reason : kReasons) {
    if (reason.name == problem.reason) return &reason;
  }
  return nullptr;
}

bool inHandshake(std::string_view tag) {
  for (std::string_view phase : kHandshakePhases) {
    if (phase == tag) return true;
  }
  return false;
}

}  // namespace

StallCause stallCause(const BootstrapStatus& problem) {
  if (!problem.problem) return StallCause::Unknown;
  if (problem.reason == "CLOCK_SKEW") return StallCause::ClockSkew;
  const Reason* reason = reasonOf(problem);
  if (reason && reason->endsHandshake && inHandshake(problem.tag)) return StallCause::Blocked;
  return StallCause::Connection;
}

const wchar_t* reasonWords(const BootstrapStatus& problem) {
  const Reason* reason = reasonOf(problem);
  return reason ? reason->words : nullptr;
}

std::wstring printableText(std::string_view torsWords) {
  std::wstring text;
  for (char c : torsWords.substr(0, kWordsMax)) {
    const bool printable = c >= ' ' && c <= '~';
    text += printable ? static_cast<wchar_t>(c) : L'?';
  }
  return text;
}

}  // namespace relay
