#include "ui/skin_message_win.h"

#include "ui/message_form_win.h"

namespace ui {

void SkinMessage::show(std::wstring_view text, MessageKind kind) {
  MessageForm box(text, kind, frame);
  box.showModal();
}

}  // namespace ui
