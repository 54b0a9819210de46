#pragma once

#include <cstddef>
#include <string_view>

namespace ui {

// The notification area takes at most 127 UTF-16 units of tip; the cut never
// splits a surrogate pair.
inline constexpr std::size_t kTipLimit = 127;
std::wstring_view cutTip(std::wstring_view tip, std::size_t limit = kTipLimit);

}  // namespace ui
