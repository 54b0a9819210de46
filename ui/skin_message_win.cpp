#include "ui/skin_message_win.h"

#include "ui/message_form_win.h"
#include "win/application_win.h"

namespace ui {

int SkinMessage::ShowMessageBox(std::wstring_view text, MessageKind kind, MessageButtons, int) {
  MessageForm box(text, kind, SkinData);
  return box.showModal();
}

}  // namespace ui
