/*
 * Runs the control-port dialogue as a state machine. Each ask sets the stage and marks an answer
 * owed, and replied checks the reply against that stage, then returns the next command or fails
 * with a reason. The questions go in a fixed order: protocol info, the SAFECOOKIE challenge,
 * authentication, the SOCKS listeners, optionally UseBridges, the events, then the bootstrap
 * phase. After that the stage is Following. A command from send waits in waiting_ while an answer
 * is owed and goes out once the stage is Following. Its answer is kept for takeSwitchAnswer.
 */
#include "control/control_session.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "control/tor_control_commands.h"
#include "control/tor_control_words.h"

namespace relay {
namespace {

constexpr std::string_view kListenersKey = "net/listeners/socks=";

// One listener's "host:port" against the relay, as the browser reaches it.
bool names(std::string_view listener, const RelayAddress& relay) {
  // The last colon is taken, so IPv6 colons stay in the host: "[::1]:9050" gives host "::1" and
  // port 9050.
  const std::size_t colon = listener.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view host = listener.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::optional<std::uint16_t> port = portOfText(listener.substr(colon + 1));
  // A wrong port rejects before the host is compared.
  if (!port || *port != relay.port) return false;
  const std::wstring wide(host.begin(), host.end());
  return listenerReachedAs(wide, relay.host);
}

}  // namespace

bool usesOwnBridges(const ControlReply& reply) {
  if (!reply.ok()) return false;
  for (const ReplyLine& line : reply.lines) {
    std::string_view text = line.text;
    // The first UseBridges line decides; "0", another value or no such line gives false.
    if (takePrefix(text, "UseBridges=")) return text == "1";
  }
  return false;
}

bool socksListenersName(const ControlReply& reply, const RelayAddress& relay) {
  if (!reply.ok()) return false;
  for (const ReplyLine& line : reply.lines) {
    std::string_view text = line.text;
    if (text.substr(0, kListenersKey.size()) != kListenersKey) continue;
    text.remove_prefix(kListenersKey.size());
    // Quoted strings as Tor escapes them, separated by spaces.
    while (!text.empty()) {
      if (text.front() == ' ') {
        text.remove_prefix(1);
        continue;
      }
      std::string one;
      if (text.front() == '"') {
        const std::optional<std::string> quoted = takeQuoted(text);
        // A quote that does not read ends the search with false, even if a later listener would
        // match.
        if (!quoted) return false;
        one = *quoted;
      } else {
        // An unquoted word runs to the next space or to the end.
        const std::size_t end = text.find(' ');
        one = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
      }
      if (names(one, relay)) return true;
    }
  }
  return false;
}

std::string ControlSession::start() {
  // The stage is set by ask; a restart clears the failure and the answer owed.
  answerOwed_ = false;
  failure_ = Failure::None;
  return ask(Stage::AskingInfo, commands::kProtocolInfo);
}

std::string ControlSession::ask(Stage step, std::string_view command) {
  stage_ = step;
  answerOwed_ = true;
  return std::string(command);
}

std::string ControlSession::fail(Failure why) {
  stage_ = Stage::Failed;
  failure_ = why;
  return {};
}

std::string ControlSession::send(std::string command, int tag) {
  // Before ready the command is dropped, not kept.
  if (!ready()) return {};
  waiting_ = std::move(command);
  waitingTag_ = tag;
  // While an answer is owed the command waits; replied sends it once the stage is Following.
  return answerOwed_ ? std::string() : sendWaiting();
}

std::string ControlSession::sendWaiting() {
  if (waiting_.empty()) return {};
  sentTag_ = waitingTag_;
  // waiting_ is emptied here, so switching() then rests on the Switching stage alone.
  return ask(Stage::Switching, std::exchange(waiting_, {}));
}

std::string ControlSession::replied(const ControlReply& reply, std::optional<BootstrapStatus>& status) {
  // Reset first, so the caller sees only a status this very reply carried.
  status.reset();
  // After failure replies are ignored and the first reason stays.
  if (stage_ == Stage::Failed) return {};
  // A reply to nothing asked is not Tor's way: the talk is over.
  if (!answerOwed_) return fail(Failure::Broken);
  answerOwed_ = false;
  switch (stage_) {
    case Stage::AskingInfo: {
      // Our client was started with its cookie: it offers SAFECOOKIE, as every
      // Tor since 0.2.3 does. The plain cookie is never sent.
      const std::optional<ProtocolInfo> info = readProtocolInfo(reply);
      if (!info || chooseAuthMethod(*info) != AuthMethod::SafeCookie) return fail(Failure::Unproven);
      return ask(Stage::Challenging, exchange_.challengeCommand());
    }
    case Stage::Challenging: {
      const SafeCookieExchange::Answer answer = exchange_.answer(reply, hmac_);
      // A hash that failed counts as Broken; every other verdict short of Answered counts as
      // Unproven.
      if (answer.verdict == SafeCookieExchange::Verdict::HashFailed) return fail(Failure::Broken);
      if (answer.verdict != SafeCookieExchange::Verdict::Answered) return fail(Failure::Unproven);
      return ask(Stage::Authenticating, answer.command);
    }
    case Stage::Authenticating:
      if (!reply.ok()) return fail(Failure::Unproven);
      return ask(Stage::AskingListeners, commands::kAskSocksListeners);
    case Stage::AskingListeners:
      if (!reply.ok()) return fail(Failure::Broken);
      if (!socksListenersName(reply, relay_)) return fail(Failure::Elsewhere);
      if (followWays_) return ask(Stage::AskingBridges, commands::kAskUseBridges);
      return ask(Stage::AskingEvents, commands::kWatchClientStatus);
    case Stage::AskingBridges:
      if (!reply.ok()) return fail(Failure::Broken);
      ownBridges_ = usesOwnBridges(reply);
      // With the user's own bridges the log is not followed.
      return ask(Stage::AskingEvents, ownBridges_ ? commands::kWatchClientStatus : commands::kWatchClientStatusAndLog);
    case Stage::AskingEvents:
      if (!reply.ok()) return fail(Failure::Broken);
      return ask(Stage::AskingPhase, commands::kAskBootstrapPhase);
    case Stage::AskingPhase:
      status = bootstrapOfPhaseReply(reply);
      if (!status) return fail(Failure::Broken);
      // A command that waited through the handshake goes out now.
      stage_ = Stage::Following;
      return sendWaiting();
    case Stage::Switching:
      // A refused command is recorded with taken false; the talk goes on.
      switchAnswer_ = SwitchAnswer{sentTag_, reply.ok()};
      stage_ = Stage::Following;
      return sendWaiting();
    case Stage::Following:
    case Stage::Failed:
    default:
      return fail(Failure::Broken);
  }
}

}  // namespace relay
