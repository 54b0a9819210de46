// What a controller sends the client through the face: each SETCONF (or
// RESETCONF, which takes values the same way) has its ClientTransportPlugin
// values rewritten as transport_plugin.h says; every other byte goes on as
// it came.
#pragma once

#include <string>
#include <string_view>

#include "tests/e2e/real_tor/transport_plugin.h"

namespace tor_face {

// One command line, without its line end.
std::string rewrite_command(std::string_view line, const TransportHost& host);

// The controller's bytes as they arrive, in any chunks: whole lines come out
// (rewritten where they are such a command), a partial line waits for its
// end. The data lines of a multi-line command ("+" first, "." last) pass
// unread.
class CommandRewriter {
 public:
  explicit CommandRewriter(TransportHost host) : host_(std::move(host)) {}
  // The bytes to send on now.
  std::string feed(std::string_view bytes);

 private:
  TransportHost host_;
  std::string partial_;
  bool in_data_ = false;
};

}  // namespace tor_face
