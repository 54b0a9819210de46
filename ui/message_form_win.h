#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/gdi_win.h"
#include "ui/skin_message_win.h"
#include "ui/window_win.h"

namespace ui {

// The box of one message: a stock icon, the text broken only at CR or LF, and
// the OK button, each a child window carrying its text.
class MessageForm final : public Window {
 public:
  MessageForm(std::wstring_view text, MessageKind kind);
  ~MessageForm() override;

  // Shows the box modally; returns once it is dismissed.
  int showModal();

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool build();
  void drawText(const DRAWITEMSTRUCT& item) const;
  void enableOthers(bool enable);

  std::wstring text_;
  MessageKind kind_;
  Font font_;
  Brush background_;
  int lineHeight_ = 0;
  int result_ = 0;
  std::vector<HWND> disabled_;
};

}  // namespace ui
