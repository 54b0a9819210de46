#pragma once

#include "ui/menu_model.h"

namespace ui {

// Sizes fixed in pixels hold at 100 % (96 dpi) and below; above it they grow
// with the system's DPI, rounded to the nearest pixel.
inline constexpr int kBaseDpi = 96;
int scaleToDpi(int pixels, int dpi);

// A popup menu's item heights, insets and gaps at `dpi`.
MenuMetrics scaleMenuMetrics(const MenuMetrics& metrics, int dpi);

}  // namespace ui
