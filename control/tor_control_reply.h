#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reading what Tor says on its control port: bytes in, as the socket hands
// them over, complete replies out.
namespace relay {

// One line of a reply, without its status and separator; a data line
// ("NNN+") also carries the lines of data that followed it, dot-unstuffed,
// each ending in "\n".
struct ReplyLine {
  std::string text;
  bool hasData = false;
  std::string data;
};

struct ControlReply {
  int status = 0;
  std::vector<ReplyLine> lines;
  // The first line's text: all a one-line reply says.
  std::string_view text() const { return lines.empty() ? std::string_view{} : std::string_view(lines.front().text); }
  bool ok() const { return status == 250; }
};

// Asynchronous events come with this status, never as a command's reply.
inline constexpr int kEventStatus = 650;

// Longest line taken, and most bytes one reply may hold (its data too). Tor
// formats a log message in a 10240-byte buffer, prefix included, and sends
// it as "650 WARN <message>": its log events come up to about 10 KiB, half as
// much again is margin; anything longer is no Tor.
inline constexpr std::size_t kReplyLineMax = 16384;
inline constexpr std::size_t kReplyMax = 65536;

class ReplyReader {
 public:
  // Takes the next bytes, in any chunks; CRLF or a lone LF end a line. False
  // once a line was too long or malformed: the connection is of no more use.
  bool feed(std::string_view bytes);
  bool broken() const { return broken_; }

  // Complete command replies and events, each handed over once: all of
  // them in the order they arrived (an event before a reply happened before
  // Tor took that command), or the replies or the events alone.
  std::vector<ControlReply> takeAll() { return std::exchange(arrived_, {}); }
  std::vector<ControlReply> takeReplies() { return take(false); }
  std::vector<ControlReply> takeEvents() { return take(true); }

 private:
  bool takeLine(std::string_view line);
  bool takeDataLine(std::string_view line);
  void finish();
  std::vector<ControlReply> take(bool events);

  std::string partial_;
  ControlReply current_;
  std::size_t currentSize_ = 0;
  bool inData_ = false;
  bool broken_ = false;
  std::vector<ControlReply> arrived_;
};

}  // namespace relay
