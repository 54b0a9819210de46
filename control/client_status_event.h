#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/tor_control_reply.h"
#include "control/tor_control_words.h"

namespace relay {

// A STATUS_CLIENT event: "<severity> <action> KEY=VALUE ...", the keywords in
// any order. The answer to "GETINFO status/bootstrap-phase" reads the same
// way. Its words point into the text it was read from.
struct ClientStatusEvent {
  std::string_view severity;
  std::string_view action;
  std::vector<ControlWord> words;

  const std::string* value(std::string_view key) const { return wordValue(words, key); }
};

// None for any other event or one that does not read.
std::optional<ClientStatusEvent> clientStatusOfEvent(const ControlReply& event);
// The words after "STATUS_CLIENT ".
std::optional<ClientStatusEvent> clientStatusOfText(std::string_view text);

}  // namespace relay
