#include "switch/torrc_refusal.h"

#include <algorithm>

#include "switch/bootstrap_problem.h"

namespace relay {
namespace {

// Tor's log lines read "Jan 01 00:00:00.000 [warn] message".
constexpr std::string_view kSeverities[] = {"[warn] ", "[err] "};

// The message of a [warn] or [err] line; none for any other line.
std::optional<std::string_view> complaintOf(std::string_view line) {
  const std::size_t open = line.find('[');
  if (open == std::string_view::npos) return std::nullopt;
  const std::string_view rest = line.substr(open);
  for (std::string_view severity : kSeverities) {
    if (rest.starts_with(severity)) return rest.substr(severity.size());
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::wstring> torComplaints(std::string_view output) {
  std::vector<std::wstring> complaints;
  while (!output.empty() && complaints.size() < kTorComplaintsMax) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::optional<std::string_view> message = complaintOf(line);
    if (!message || message->empty()) continue;
    std::wstring words = printableText(*message);
    if (std::find(complaints.begin(), complaints.end(), words) == complaints.end()) {
      complaints.push_back(std::move(words));
    }
  }
  return complaints;
}

std::optional<TorrcRefusal> torrcRefusal(const ConfigCheck& check) {
  if (check.torrc.empty() || !check.ended || check.exitCode == 0) return std::nullopt;
  std::vector<std::wstring> complaints = torComplaints(check.output);
  if (complaints.empty()) return std::nullopt;
  return TorrcRefusal{check.torrc, std::move(complaints)};
}

}  // namespace relay
