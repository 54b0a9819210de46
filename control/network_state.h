#pragma once

#include <optional>
#include <string>

#include "control/tor_control_reply.h"

namespace relay {

// What Tor says of its network once it is connected: circuits it can no
// longer build, or directory information that ran short, each until Tor says
// it is back. Fed with the STATUS_CLIENT events of the control channel.
class NetworkState {
 public:
  // Takes an event; true when what the tip should say changed.
  bool seen(const ControlReply& event);

  bool troubled() const { return circuitsLost_.has_value() || dirInfoShort_; }
  // The tray's tip while Tor is in trouble; empty once all is well.
  std::wstring tip() const;

 private:
  // Tor's REASON, empty when it gave none.
  std::optional<std::string> circuitsLost_;
  bool dirInfoShort_ = false;
};

}  // namespace relay
