#pragma once

#include <string_view>

namespace relay {

// A REASON Tor gives, in our words: for a failed connection to a relay
// during the bootstrap, or for circuits it can no longer build once on.
struct TorReason {
  std::string_view name;
  const wchar_t* words;  // nullptr: none of ours, Tor's own are shown
  // A relay that accepted the connection and then dropped it or went silent
  // during the TLS handshake: what a censor's middlebox does.
  bool endsHandshake;
};

// nullptr for a reason the table does not know.
const TorReason* torReason(std::string_view name);

}  // namespace relay
