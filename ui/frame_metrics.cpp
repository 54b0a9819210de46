#include "ui/frame_metrics.h"

#include <algorithm>

namespace ui {

win::Size windowSizeFor(const FrameMetrics& frame, win::Size client) {
  return {client.cx + 2 * frame.side, client.cy + frame.title + frame.bottom};
}

win::Rect clientAreaIn(const FrameMetrics& frame, win::Size window) {
  return {frame.side, frame.title, std::max(frame.side, window.cx - frame.side),
          std::max(frame.title, window.cy - frame.bottom)};
}

int rolledUpHeight(const FrameMetrics& frame) { return frame.title + frame.bottom; }

}  // namespace ui
