#include "control/bootstrap_status.h"

#include <string>
#include <string_view>
#include <vector>

#include "control/client_status_event.h"

namespace relay {
namespace {

constexpr std::string_view kBootstrapAction = "BOOTSTRAP";
constexpr std::string_view kPhaseKey = "status/bootstrap-phase=";
constexpr int kCountMax = 1000000;

// A whole decimal number no larger than `max`.
std::optional<int> numberOf(const std::string* text, int max) {
  if (!text || text->empty() || text->size() > 7) return std::nullopt;
  int n = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > max) return std::nullopt;
  return n;
}

// Tor for Windows names the socket error after its words, "Connection
// refused [WSAECONNREFUSED ]": the words alone are what the user reads.
std::string withoutWindowsErrorName(std::string_view warning) {
  constexpr std::string_view kNameOpens = " [WSA";
  constexpr std::string_view kNameCloses = " ]";
  const std::size_t at = warning.rfind(kNameOpens);
  if (at == std::string_view::npos || !warning.ends_with(kNameCloses)) return std::string(warning);
  for (char c : warning.substr(at + kNameOpens.size(), warning.size() - kNameCloses.size() - at - kNameOpens.size())) {
    if ((c < 'A' || c > 'Z') && (c < '0' || c > '9') && c != '_') return std::string(warning);
  }
  return std::string(warning.substr(0, at));
}

Recommendation recommendationOf(const std::string* text) {
  if (!text) return Recommendation::None;
  if (*text == "warn") return Recommendation::Warn;
  if (*text == "ignore") return Recommendation::Ignore;
  return Recommendation::None;
}

std::optional<BootstrapStatus> readStatus(const std::optional<ClientStatusEvent>& event) {
  if (!event || event->action != kBootstrapAction) return std::nullopt;
  const std::optional<int> progress = numberOf(event->value("PROGRESS"), kBootstrapDone);
  const std::string* tag = event->value("TAG");
  if (!progress || !tag) return std::nullopt;
  BootstrapStatus status;
  status.progress = *progress;
  status.tag = *tag;
  if (const std::string* summary = event->value("SUMMARY")) status.summary = *summary;
  const std::string* warning = event->value("WARNING");
  const std::string* recommendation = event->value("RECOMMENDATION");
  status.problem = warning || recommendation;
  if (warning) status.warning = withoutWindowsErrorName(*warning);
  if (const std::string* reason = event->value("REASON")) status.reason = *reason;
  status.count = numberOf(event->value("COUNT"), kCountMax).value_or(0);
  status.recommendation = recommendationOf(recommendation);
  if (const std::string* host = event->value("HOSTADDR")) status.hostAddress = *host;
  if (const std::string* id = event->value("HOSTID")) status.hostId = *id;
  return status;
}

}  // namespace

std::optional<BootstrapStatus> bootstrapOfEvent(const ControlReply& event) {
  return readStatus(clientStatusOfEvent(event));
}

std::optional<BootstrapStatus> bootstrapOfPhaseReply(const ControlReply& reply) {
  if (!reply.ok()) return std::nullopt;
  for (const ReplyLine& line : reply.lines) {
    std::string_view text = line.text;
    if (takePrefix(text, kPhaseKey)) return readStatus(clientStatusOfText(text));
  }
  return std::nullopt;
}

}  // namespace relay
