#pragma once

#include "win/geometry.h"

namespace ui {

// The frame's measures: the title bar above the client area, the borders
// around it.
struct FrameMetrics {
  int title = 30;
  int side = 7;  // left and right alike
  int bottom = 7;
  int buttonSize = 18;
  int buttonTop = 6;
  int buttonGap = 1;
  int rightMargin = 7;
  int leftMargin = 7;
};

// The one rule from client size to window size, for every framed window.
win::Size windowSizeFor(const FrameMetrics& frame, win::Size client);
// Where the client area stands in the window.
win::Rect clientAreaIn(const FrameMetrics& frame, win::Size window);
// A rolled-up window keeps the title bar and the bottom border.
int rolledUpHeight(const FrameMetrics& frame);

}  // namespace ui
