#pragma once

// Plain geometry, free of the platform, shared by every layer above.
namespace win {

struct Size {
  int cx = 0;
  int cy = 0;
};

struct Point {
  int x = 0;
  int y = 0;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// Where a window of this size goes to stand centred in `area`, never above
// or left of its top-left corner.
Point centredIn(const Rect& area, int width, int height);

}  // namespace win
