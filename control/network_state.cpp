#include "control/network_state.h"

#include <string_view>
#include <vector>

#include "control/tor_control_words.h"
#include "resources/network_texts.h"
#include "resources/text_fill.h"
#include "resources/texts.h"

namespace relay {
namespace {

constexpr std::string_view kClientStatusEvent = "STATUS_CLIENT ";

struct Reason {
  std::string_view word;
  const wchar_t* words;
};

// The reasons Tor gives for circuits it cannot build any more.
constexpr Reason kReasons[] = {
    {"DIR_ALL_UNREACHABLE", texts::kCircuitsLostUnreachable},
    {"CLOCK_JUMPED", texts::kCircuitsLostClockJumped},
    {"EXTERNAL_ADDRESS", texts::kCircuitsLostAddressChanged},
};

const wchar_t* reasonWords(std::string_view reason) {
  for (const Reason& known : kReasons) {
    if (known.word == reason) return known.words;
  }
  return nullptr;
}

}  // namespace

bool NetworkState::seen(const ControlReply& event) {
  if (event.status != kEventStatus || event.lines.size() != 1) return false;
  std::string_view text = event.text();
  if (!takePrefix(text, kClientStatusEvent)) return false;
  const std::optional<std::vector<ControlWord>> words = controlWords(text);
  if (!words || words->size() < 2 || (*words)[1].hasValue) return false;
  const std::string_view action = (*words)[1].key;
  const std::wstring before = tip();
  if (action == "CIRCUIT_NOT_ESTABLISHED") {
    const std::string* reason = wordValue(*words, "REASON");
    circuitsLost_ = reason ? *reason : std::string();
  } else if (action == "CIRCUIT_ESTABLISHED") {
    circuitsLost_.reset();
  } else if (action == "NOT_ENOUGH_DIR_INFO") {
    dirInfoShort_ = true;
  } else if (action == "ENOUGH_DIR_INFO") {
    dirInfoShort_ = false;
  }
  return tip() != before;
}

std::wstring NetworkState::tip() const {
  if (circuitsLost_) {
    if (const wchar_t* why = reasonWords(*circuitsLost_)) {
      return fill(texts::kCircuitsLostTipWhy, {texts::kProgramCaption, why});
    }
    return fill(texts::kCircuitsLostTip, {texts::kProgramCaption});
  }
  if (dirInfoShort_) return fill(texts::kDirInfoShortTip, {texts::kProgramCaption});
  return {};
}

}  // namespace relay
