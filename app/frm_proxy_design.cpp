#include "app/frm_proxy_design.h"

#include <algorithm>
#include <cstdint>

namespace design {

std::array<ButtonDesign, 3> buttonsInTabOrder() {
  auto ordered = kButtons;
  std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.tabOrder < b.tabOrder; });
  return ordered;
}

int scaled(int value, int textHeight) {
  if (textHeight == kDesignTextHeight || textHeight <= 0) return value;
  const std::int64_t product = std::int64_t(value) * textHeight;
  const std::int64_t half = kDesignTextHeight / 2;
  return static_cast<int>(product >= 0 ? (product + half) / kDesignTextHeight : (product - half) / kDesignTextHeight);
}

win::Rect buttonBounds(const ButtonDesign& button, int skinButtonHeight, int textHeight) {
  const int left = scaled(button.left, textHeight);
  const int top = scaled(button.top, textHeight);
  const int width = scaled(button.width, textHeight);
  // The skin's picture has its own height; only stored lengths scale.
  const int height = skinButtonHeight > 0 ? skinButtonHeight : scaled(button.height, textHeight);
  return {left, top, left + width, top + height};
}

}  // namespace design
