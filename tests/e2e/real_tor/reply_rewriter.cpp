/*
 * Rewrites tor's control replies on their way to the program. feed passes bytes on as soon as it
 * can, holding back only a line start that still matches "250-AUTH ". Each complete AUTH line goes
 * to rewrite_auth_line, which swaps its COOKIEFILE value for the Windows path. at_line_start_ and
 * held_ carry state between calls, so one ReplyRewriter serves one stream, fed in order.
 */
#include "tests/e2e/real_tor/reply_rewriter.h"

#include "control/tor_control_words.h"
#include "tests/e2e/real_tor/control_quote.h"

namespace tor_face {

namespace {

constexpr std::string_view kAuthLine = "250-AUTH ";
constexpr std::string_view kCookieFile = " COOKIEFILE=";


}  // namespace

std::string rewrite_auth_line(std::string_view line, const WindowsPathOf& windows_path_of) {
  // The line comes back unchanged when the key, a quoted value or a Windows path is missing;
  // whatever of rest remains after relay::takeQuoted follows the re-quoted path.
  const size_t key_at = line.find(kCookieFile);
  if (key_at == std::string_view::npos) return std::string(line);
  const size_t value_at = key_at + kCookieFile.size();
  std::string_view rest = line.substr(value_at);
  const std::optional<std::string> path = relay::takeQuoted(rest);
  if (!path) return std::string(line);
  const std::optional<std::string> windows = windows_path_of(*path);
  if (!windows) return std::string(line);
  return std::string(line.substr(0, value_at)) + control_quoted(*windows) + std::string(rest);
}

std::string ReplyRewriter::feed(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    if (!at_line_start_) {
      // The rest of a line that is not the AUTH line goes on at once.
      const size_t end = bytes.find('\n');
      const size_t take = end == std::string_view::npos ? bytes.size() : end + 1;
      out.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      at_line_start_ = end != std::string_view::npos;
      continue;
    }
    const size_t end = bytes.find('\n');
    held_.append(bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 1));
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    const std::string_view start = std::string_view(held_).substr(0, kAuthLine.size());
    // Only as many bytes as held_ has are compared: a held "25" waits, while "250-PROTOCOLINFO
    // 1\r\n" differs at its fifth byte and goes on whole.
    if (start != kAuthLine.substr(0, start.size())) {
      // Some other line: what was held goes on, and so does the rest of it.
      out += held_;
      at_line_start_ = held_.back() == '\n';
      held_.clear();
    } else if (held_.back() == '\n') {
      std::string_view line(held_);
      line.remove_suffix(1);
      const bool cr = !line.empty() && line.back() == '\r';
      if (cr) line.remove_suffix(1);
      out += rewrite_auth_line(line, windows_path_of_) + (cr ? "\r\n" : "\n");
      held_.clear();
    }
  }
  return out;
}

}  // namespace tor_face
