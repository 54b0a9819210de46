#include "control/tor_control_reply.h"

namespace relay {
namespace {

constexpr std::size_t kStatusSize = 3;
constexpr char kMidLine = '-';
constexpr char kDataLine = '+';
constexpr char kEndLine = ' ';

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The three-digit status at the line's start, or -1.
int statusOf(std::string_view line) {
  if (line.size() <= kStatusSize) return -1;
  int status = 0;
  for (std::size_t i = 0; i < kStatusSize; ++i) {
    if (!isDigit(line[i])) return -1;
    status = status * 10 + (line[i] - '0');
  }
  return status;
}

}  // namespace

bool ReplyReader::feed(std::string_view bytes) {
  while (!broken_ && !bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (partial_.size() + piece.size() > kReplyLineMax + 1) {  // +1: the CR of a CRLF
      broken_ = true;
      break;
    }
    partial_.append(piece);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
    std::string_view line = partial_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kReplyLineMax || !(inData_ ? takeDataLine(line) : takeLine(line))) broken_ = true;
    partial_.clear();
  }
  return !broken_;
}

bool ReplyReader::takeLine(std::string_view line) {
  const int status = statusOf(line);
  if (status < 0) return false;
  // Every line of one reply shares its status: another status inside a reply
  // means we lost track of where replies begin.
  if (!current_.lines.empty() && status != current_.status) return false;
  const char separator = line[kStatusSize];
  if (separator != kMidLine && separator != kDataLine && separator != kEndLine) return false;
  currentSize_ += line.size();
  if (currentSize_ > kReplyMax) return false;
  current_.status = status;
  current_.lines.push_back({std::string(line.substr(kStatusSize + 1)), separator == kDataLine, {}});
  if (separator == kDataLine) {
    inData_ = true;
  } else if (separator == kEndLine) {
    finish();
  }
  return true;
}

bool ReplyReader::takeDataLine(std::string_view line) {
  if (line == ".") {
    inData_ = false;
    return true;
  }
  // A data line starting with a dot has had one more put in front of it.
  if (!line.empty() && line.front() == '.') line.remove_prefix(1);
  currentSize_ += line.size() + 1;
  if (currentSize_ > kReplyMax) return false;
  current_.lines.back().data.append(line).push_back('\n');
  return true;
}

void ReplyReader::finish() {
  arrived_.push_back(std::move(current_));
  current_ = {};
  currentSize_ = 0;
}

std::vector<ControlReply> ReplyReader::take(bool events) {
  std::vector<ControlReply> taken;
  std::vector<ControlReply> kept;
  for (ControlReply& reply : arrived_) {
    ((reply.status == kEventStatus) == events ? taken : kept).push_back(std::move(reply));
  }
  arrived_ = std::move(kept);
  return taken;
}

}  // namespace relay
