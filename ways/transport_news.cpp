/*
 * Recognises, by fixed phrases in Tor's asynchronous log events, what a pluggable transport is
 * doing, and reads a client transport's name from a TRANSPORT_LAUNCHED event. transportNewsOf
 * looks only at the first line of an event, at WARN or NOTICE. It drops the severity and the blank
 * after it, or takes the line's data when the message spans lines. Warnings give ended,
 * unstartable or unreachable-bridge news; notices give broker and bridge-descriptor news. The
 * helpers cut fields out by marker and give empty or none when a marker is absent.
 */
#include "ways/transport_news.h"

#include <string_view>

#include "control/tor_control_words.h"

namespace relay {
namespace {

constexpr std::string_view kManagedProxy = "Managed proxy \"";
constexpr std::string_view kManagedProxyAt = "Managed proxy at '";
constexpr std::string_view kEndedWith = " terminated with status code ";
constexpr std::string_view kFailedAtLaunch = "' failed at launch";
constexpr std::string_view kUnableToConnect = "Proxy Client: unable to connect";
constexpr std::string_view kBrokerFailure = "\": broker failure";
// What snowflake's broker answers when it has no proxy for the client now.
constexpr std::string_view kBrokerAnswers[] = {"no snowflake proxies currently available",
                                               "timed out waiting for answer"};
constexpr std::string_view kPeerAfter = " with ";
constexpr std::string_view kIdentityAfter = " RSA_ID=";
constexpr std::string_view kNewBridgeDescriptor = "new bridge descriptor '";
constexpr std::string_view kDescribedIdentity = "): $";
constexpr std::string_view kClientLaunched = "TRANSPORT_LAUNCHED client ";

// The text between `open` and the first `close` after it.
std::string between(std::string_view text, std::string_view open, char close) {
  const std::size_t at = text.find(open);
  if (at == std::string_view::npos) return {};
  text.remove_prefix(at + open.size());
  return std::string(text.substr(0, text.find(close)));
}

// The word after `marker`, up to a blank or the end.
std::string wordAfter(std::string_view text, std::string_view marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string_view::npos) return {};
  text.remove_prefix(at + marker.size());
  return std::string(text.substr(0, text.find_first_of(" ~")));
}

// Takes the run of up to ten digits right after the marker; no digit means no status. For example,
// "...terminated with status code 1" gives 1.
std::optional<unsigned long> statusAfter(std::string_view text, std::string_view marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  text.remove_prefix(at + marker.size());
  unsigned long status = 0;
  std::size_t digits = 0;
  for (; digits < text.size() && digits < 10 && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
    status = status * 10 + static_cast<unsigned long>(text[digits] - '0');
  }
  if (digits == 0) return std::nullopt;
  return status;
}

}  // namespace

std::optional<TransportNews> transportNewsOf(const ControlReply& event) {
  if (event.status != kEventStatus || event.lines.empty()) return std::nullopt;
  const ReplyLine& first = event.lines.front();
  std::string_view text = first.text;
  // A message of several lines comes as data after the severity alone.
  const bool warn = takePrefix(text, "WARN");
  const bool notice = !warn && takePrefix(text, "NOTICE");
  if (!warn && !notice) return std::nullopt;
  // Data is used when the severity stands alone. Otherwise a blank must follow it, so "WARNING"
  // leaves "ING" and is refused rather than taken as WARN.
  if (first.hasData && text.empty()) {
    text = first.data;
  } else if (!takePrefix(text, " ")) {
    return std::nullopt;
  }
  if (warn) {
    // Ended needs both the status phrase and the proxy's double-quoted name; the program is the
    // text between those quotes.
    if (const std::optional<unsigned long> status = statusAfter(text, kEndedWith);
        status && text.find(kManagedProxy) != std::string_view::npos) {
      return TransportNews{TransportNews::Kind::Ended, between(text, kManagedProxy, '"'), *status, {}, {}};
    }
    // NotStarted names the program between single quotes instead.
    if (text.find(kFailedAtLaunch) != std::string_view::npos && text.find(kManagedProxyAt) != std::string_view::npos) {
      return TransportNews{TransportNews::Kind::NotStarted, between(text, kManagedProxyAt, '\''), 0, {}, {}};
    }
    // The peer is the word after the first " with ", and the identity the word after RSA_ID=.
    // Either is empty when its marker is missing.
    if (text.find(kUnableToConnect) != std::string_view::npos) {
      return TransportNews{TransportNews::Kind::BridgeUnreachable, {}, 0, wordAfter(text, kPeerAfter),
                           wordAfter(text, kIdentityAfter)};
    }
    return std::nullopt;
  }
  // A broker failure carrying one of the broker's known answers means it was reached with no proxy
  // to give. Any other broker failure counts as the broker being unreachable.
  if (text.find(kBrokerFailure) != std::string_view::npos && text.find(kManagedProxy) != std::string_view::npos) {
    bool answered = false;
    for (std::string_view answer : kBrokerAnswers) answered = answered || text.find(answer) != std::string_view::npos;
    return TransportNews{answered ? TransportNews::Kind::NoProxies : TransportNews::Kind::BrokerUnreachable,
                         between(text, kManagedProxy, '"'), 0, {}, {}};
  }
  // This phrase must open the text, while the others may stand anywhere in it.
  if (text.starts_with(kNewBridgeDescriptor)) {
    return TransportNews{TransportNews::Kind::BridgeDescribed, {}, 0, {}, wordAfter(text, kDescribedIdentity)};
  }
  return std::nullopt;
}

std::optional<std::string> launchedTransportOf(const ControlReply& event) {
  if (event.status != kEventStatus || event.lines.empty()) return std::nullopt;
  std::string_view text = event.lines.front().text;
  if (!takePrefix(text, kClientLaunched)) return std::nullopt;
  // The transport is the word up to the next blank; an empty word gives none.
  const std::string_view name = text.substr(0, text.find(' '));
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

}  // namespace relay
