/*
 * Returns the first limit units of the tip, or one fewer when the last kept unit opens a surrogate
 * pair.
 */
#include "ui/tray_tip.h"

namespace ui {

std::wstring_view cutTip(std::wstring_view tip, std::size_t limit) {
  if (tip.size() <= limit) return tip;
  std::size_t length = limit;
  if (length > 0) {
    const auto last = static_cast<unsigned>(tip[length - 1]);
    if (last >= 0xD800 && last <= 0xDBFF) --length;
  }
  return tip.substr(0, length);
}

}  // namespace ui
