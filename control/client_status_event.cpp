/*
 * Reads a STATUS_CLIENT event, or the same words from another answer, into severity, action and
 * keyword list. clientStatusOfEvent accepts only a one-line asynchronous event and strips its
 * prefix before clientStatusOfText reads the rest.
 */
#include "control/client_status_event.h"

namespace relay {
namespace {

constexpr std::string_view kClientStatusEvent = "STATUS_CLIENT ";

bool isSeverity(std::string_view word) { return word == "NOTICE" || word == "WARN" || word == "ERR"; }

}  // namespace

std::optional<ClientStatusEvent> clientStatusOfEvent(const ControlReply& event) {
  if (event.status != kEventStatus || event.lines.size() != 1) return std::nullopt;
  std::string_view text = event.text();
  if (!takePrefix(text, kClientStatusEvent)) return std::nullopt;
  return clientStatusOfText(text);
}

std::optional<ClientStatusEvent> clientStatusOfText(std::string_view text) {
  std::optional<std::vector<ControlWord>> words = controlWords(text);
  // The first two words must be bare words, with the first NOTICE, WARN or ERR: "NOTICE
  // CIRCUIT_ESTABLISHED" reads, and "SEVERITY=WARN X" does not.
  if (!words || words->size() < 2 || (*words)[0].hasValue || !isSeverity((*words)[0].key) || (*words)[1].hasValue) {
    return std::nullopt;
  }
  ClientStatusEvent status;
  status.severity = (*words)[0].key;
  status.action = (*words)[1].key;
  status.words = std::move(*words);
  return status;
}

}  // namespace relay
