#include "switch/bootstrap_problem.h"

#include <string_view>

#include "control/tor_reasons.h"

namespace relay {
namespace {

constexpr std::size_t kWordsMax = 160;

// The phases in which the TCP connection stands and TLS is being spoken.
constexpr std::string_view kHandshakePhases[] = {"conn_done", "handshake", "ap_conn_done", "ap_handshake"};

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
  const TorReason* reason = torReason(problem.reason);
  if (reason && reason->endsHandshake && inHandshake(problem.tag)) return StallCause::Blocked;
  return StallCause::Connection;
}

const wchar_t* reasonWords(const BootstrapStatus& problem) {
  const TorReason* reason = torReason(problem.reason);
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
