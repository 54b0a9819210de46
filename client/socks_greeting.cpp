#include "client/socks_greeting.h"

namespace relay {
namespace {

constexpr std::uint8_t kVersion = 5;
constexpr std::uint8_t kNoAuthentication = 0;
constexpr std::size_t kAnswerSize = 2;

}  // namespace

GreetingAnswer checkGreetingAnswer(const std::uint8_t* answer, std::size_t size) {
  if (size >= 1 && answer[0] != kVersion) return GreetingAnswer::Refused;
  if (size < kAnswerSize) return GreetingAnswer::Incomplete;
  // A server says nothing more until asked: extra bytes are not SOCKS5.
  if (size > kAnswerSize || answer[1] != kNoAuthentication) return GreetingAnswer::Refused;
  return GreetingAnswer::Accepted;
}

}  // namespace relay
