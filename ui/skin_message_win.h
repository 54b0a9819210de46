#pragma once

#include <string_view>

namespace ui {

class FramePainter;

enum class MessageKind : unsigned char { Warning, Error, Information, Confirmation, Custom };
enum class MessageButtons { Ok };

// The message component: one modal box per call, with a nested message loop.
class SkinMessage {
 public:
  // The frame, caption bar and background come from here; plain without.
  const FramePainter* SkinData = nullptr;

  // 1 when OK dismissed the box, 2 when it closed any other way (the program
  // ending included).
  int ShowMessageBox(std::wstring_view text, MessageKind kind, MessageButtons buttons, int helpContext);
};

}  // namespace ui
