// What the client says to a controller through the face: passed on at once
// as it comes (events must not wait for a line's end), except PROTOCOLINFO's
// AUTH line, whose COOKIEFILE, a Linux path, is given as the Windows path
// Tor for Windows would name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tor_face {

// The Windows path of a Linux path, or nothing when it has none.
using WindowsPathOf = std::function<std::optional<std::string>(const std::string& linux_path)>;

// One AUTH line ("250-AUTH METHODS=… COOKIEFILE="…""), without its line end.
std::string rewrite_auth_line(std::string_view line, const WindowsPathOf& windows_path_of);

class ReplyRewriter {
 public:
  explicit ReplyRewriter(WindowsPathOf windows_path_of) : windows_path_of_(std::move(windows_path_of)) {}
  // The bytes to send on now. Only the start of a line that may still become
  // the AUTH line is held back.
  std::string feed(std::string_view bytes);

 private:
  WindowsPathOf windows_path_of_;
  std::string held_;
  bool at_line_start_ = true;
};

}  // namespace tor_face
