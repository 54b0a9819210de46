#pragma once

#include <string_view>

namespace ui {

class FramePainter;

enum class MessageKind : unsigned char { Error, Information };

// The message component: one modal box per call, with a nested message loop.
class SkinMessage {
 public:
  // The frame, caption bar and background come from here; plain without.
  const FramePainter* frame = nullptr;

  // Returns once the box is dismissed, by OK or by the program ending.
  void show(std::wstring_view text, MessageKind kind);
};

}  // namespace ui
