#pragma once

#include <windows.h>

#include <string>

#include "ui/frame_painter_win.h"
#include "ui/skin_button_win.h"
#include "ui/skin_message_win.h"
#include "win/handles_win.h"
#include "win/window_win.h"

namespace ui {

// The box of one message: a stock icon, the text broken only at CR or LF, and
// the OK button, each a child window carrying its text.
class MessageForm final : public win::Window {
 public:
  MessageForm(std::wstring_view text, MessageKind kind, const FramePainter* frame);
  ~MessageForm() override;

  // Shows the box modally; returns once it is dismissed.
  int showModal();

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool build();
  void drawItem(const DRAWITEMSTRUCT& item);
  void flashTaskbarButton(bool flash);
  const FramePainter& painter() const { return frame_ != nullptr ? *frame_ : plain_; }

  std::wstring text_;
  MessageKind kind_;
  const FramePainter* frame_;
  PlainFramePainter plain_;
  std::wstring caption_;
  win::Font font_;
  HICON icon_ = nullptr;  // a stock icon: shared, never destroyed
  int iconSize_ = 0;
  SkinButton ok_;
  FlatButtonPainter flatButton_;
  int lineHeight_ = 0;
  int result_ = 0;
  bool flashing_ = false;
};

}  // namespace ui
