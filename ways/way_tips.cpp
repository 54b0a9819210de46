#include "ways/way_tips.h"

#include <cstdint>
#include <string_view>

#include "control/bootstrap_phrase.h"
#include "resources/bootstrap_texts.h"
#include "resources/text_fill.h"
#include "resources/texts.h"
#include "resources/way_texts.h"

namespace relay {

std::wstring bootstrapTip(const BootstrapStatus& status, const WayPlan* ways) {
  if (!ways || ways->current() == Way::Direct) {
    return fill(texts::kBootstrapTip, {texts::kProgramCaption, percentText(status.progress), phaseWords(status.tag)});
  }
  const std::string_view name = wayName(ways->current());
  return fill(ways->directLeft() ? texts::kBridgeWayAfterDirectTip : texts::kBridgeWayTip,
              {texts::kProgramCaption, std::wstring(name.begin(), name.end()), Number(static_cast<std::uint32_t>(ways->position())),
               Number(static_cast<std::uint32_t>(ways->count())), percentText(status.progress)});
}

std::wstring onTip(Way way) {
  if (way == Way::Direct) return texts::kProgramCaption;
  const std::string_view name = wayName(way);
  return fill(texts::kOnThroughBridgesTip, {texts::kProgramCaption, std::wstring(name.begin(), name.end())});
}

}  // namespace relay
