#pragma once

#include <string_view>
#include <vector>

#include "win/geometry.h"

namespace ui {

// A message breaks only where it holds CR, LF or CRLF; nothing else wraps it.
std::vector<std::wstring_view> splitLines(std::wstring_view text);

struct MessageMetrics {
  std::vector<int> lineWidths;  // one per line, in pixels
  int lineHeight = 0;
  win::Size icon;
  win::Size button;
  win::Size frame;               // what the frame adds to the client size
  int minWindowWidth = 0;   // the skin's window picture, 0 without skin
  win::Rect workArea;            // of the monitor the box goes on
  win::Rect monitor;
  int dpi = 96;  // the margins and gaps grow with it above 96
};

struct MessageLayout {
  win::Rect window;  // screen coordinates
  win::Rect icon;    // client coordinates from here on
  win::Rect text;    // may reach past a window cut to the work area
  win::Rect button;
};

// Icon at the left, text to its right, the button centred below; the box is
// centred on the monitor, cut to the work area's width, never narrower than
// the skin allows, and as high as its contents need.
MessageLayout layoutMessage(const MessageMetrics& m);

}  // namespace ui
