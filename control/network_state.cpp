/*
 * Tracks two troubles from STATUS_CLIENT events and makes the tray tip from them. seen compares
 * the tip before and after, so a repeated event reports no change.
 */
#include "control/network_state.h"

#include <string_view>
#include <vector>

#include "control/client_status_event.h"
#include "control/tor_reasons.h"
#include "resources/network_texts.h"
#include "resources/text_fill.h"
#include "resources/texts.h"

namespace relay {

bool NetworkState::seen(const ControlReply& event) {
  const std::optional<ClientStatusEvent> status = clientStatusOfEvent(event);
  if (!status) return false;
  const std::string_view action = status->action;
  const std::wstring before = tip();
  if (action == "CIRCUIT_NOT_ESTABLISHED") {
    const std::string* reason = status->value("REASON");
    // A loss without REASON is kept as an empty string, still counted as trouble.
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
  // Lost circuits outrank short directory information in the tip.
  if (circuitsLost_) {
    const TorReason* reason = torReason(*circuitsLost_);
    // The reason's words are shown only when torReason knows the reason and gives words for it.
    if (reason && reason->words) {
      return fill(texts::kCircuitsLostTipWhy, {texts::kProgramCaption, reason->words});
    }
    return fill(texts::kCircuitsLostTip, {texts::kProgramCaption});
  }
  if (dirInfoShort_) return fill(texts::kDirInfoShortTip, {texts::kProgramCaption});
  return {};
}

}  // namespace relay
