#include "win/geometry.h"

#include <algorithm>

namespace win {

Point centredIn(const Rect& area, int width, int height) {
  return {std::max(area.left, area.left + (area.width() - width) / 2),
          std::max(area.top, area.top + (area.height() - height) / 2)};
}

}  // namespace win
