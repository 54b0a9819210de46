#include "ui/dpi_scale.h"

namespace ui {

int scaleToDpi(int pixels, int dpi) {
  if (dpi <= kBaseDpi) return pixels;
  // Halves round away from zero, so that a negative font height scales like a positive one.
  const long long scaled = static_cast<long long>(pixels) * dpi;
  const long long half = kBaseDpi / 2;
  return static_cast<int>(scaled >= 0 ? (scaled + half) / kBaseDpi : -((-scaled + half) / kBaseDpi));
}

MenuMetrics scaleMenuMetrics(const MenuMetrics& m, int dpi) {
  return {scaleToDpi(m.itemHeight, dpi), scaleToDpi(m.separatorHeight, dpi), scaleToDpi(m.border, dpi),
          scaleToDpi(m.textLeft, dpi),   scaleToDpi(m.textRight, dpi),       scaleToDpi(m.shortcutGap, dpi)};
}

}  // namespace ui
