#include "control/bootstrap_status.h"

#include <string_view>
#include <vector>

#include "control/tor_control_words.h"

namespace relay {
namespace {

constexpr std::string_view kClientStatusEvent = "STATUS_CLIENT ";
constexpr std::string_view kBootstrapAction = "BOOTSTRAP";
constexpr std::string_view kPhaseKey = "status/bootstrap-phase=";
constexpr int kCountMax = 1000000;

bool isSeverity(std::string_view word) { return word == "NOTICE" || word == "WARN" || word == "ERR"; }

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

Recommendation recommendationOf(const std::string* text) {
  if (!text) return Recommendation::None;
  if (*text == "warn") return Recommendation::Warn;
  if (*text == "ignore") return Recommendation::Ignore;
  return Recommendation::None;
}

// "<severity> BOOTSTRAP KEY=VALUE ...", the keywords in any order.
std::optional<BootstrapStatus> readStatus(std::string_view text) {
  const std::optional<std::vector<ControlWord>> words = controlWords(text);
  if (!words || words->size() < 2 || (*words)[0].hasValue || !isSeverity((*words)[0].key) || (*words)[1].hasValue ||
      (*words)[1].key != kBootstrapAction) {
    return std::nullopt;
  }
  const std::optional<int> progress = numberOf(wordValue(*words, "PROGRESS"), kBootstrapDone);
  const std::string* tag = wordValue(*words, "TAG");
  if (!progress || !tag) return std::nullopt;
  BootstrapStatus status;
  status.progress = *progress;
  status.tag = *tag;
  if (const std::string* summary = wordValue(*words, "SUMMARY")) status.summary = *summary;
  const std::string* warning = wordValue(*words, "WARNING");
  const std::string* recommendation = wordValue(*words, "RECOMMENDATION");
  status.problem = warning || recommendation;
  if (warning) status.warning = *warning;
  if (const std::string* reason = wordValue(*words, "REASON")) status.reason = *reason;
  status.count = numberOf(wordValue(*words, "COUNT"), kCountMax).value_or(0);
  status.recommendation = recommendationOf(recommendation);
  return status;
}

}  // namespace

std::optional<BootstrapStatus> bootstrapOfEvent(const ControlReply& event) {
  if (event.status != kEventStatus || event.lines.size() != 1) return std::nullopt;
  std::string_view text = event.text();
  if (!takePrefix(text, kClientStatusEvent)) return std::nullopt;
  return readStatus(text);
}

std::optional<BootstrapStatus> bootstrapOfPhaseReply(const ControlReply& reply) {
  if (!reply.ok()) return std::nullopt;
  for (const ReplyLine& line : reply.lines) {
    std::string_view text = line.text;
    if (takePrefix(text, kPhaseKey)) return readStatus(text);
  }
  return std::nullopt;
}

}  // namespace relay
