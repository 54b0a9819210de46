#pragma once

#include <string_view>
#include <vector>

namespace ui {

struct Size {
  int cx = 0;
  int cy = 0;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// A message breaks only where it holds CR, LF or CRLF; nothing else wraps it.
std::vector<std::wstring_view> splitLines(std::wstring_view text);

struct MessageMetrics {
  std::vector<int> lineWidths;  // one per line, in pixels
  int lineHeight = 0;
  Size icon;
  Size button;
  Size frame;               // what the frame adds to the client size
  int minWindowWidth = 0;   // the skin's window picture, 0 without skin
  Rect workArea;            // of the monitor the box goes on
  Rect monitor;
};

struct MessageLayout {
  Rect window;  // screen coordinates
  Rect icon;    // client coordinates from here on
  Rect text;    // may reach past a window cut to the work area
  Rect button;
};

// Icon at the left, text to its right, the button centred below; the box is
// centred on the monitor, cut to the work area's width, never narrower than
// the skin allows, and as high as its contents need.
MessageLayout layoutMessage(const MessageMetrics& m);

}  // namespace ui
