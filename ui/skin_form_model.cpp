#include "ui/skin_form_model.h"

#include "resources/texts.h"

namespace ui {

std::vector<TitleButton> offeredButtons(BorderIcons icons) {
  std::vector<TitleButton> buttons;
  if (icons & biSystemMenu) buttons.push_back(TitleButton::SystemMenu);
  if (icons & biMinimizeToTray) buttons.push_back(TitleButton::MinimizeToTray);
  if (icons & biRollUp) buttons.push_back(TitleButton::RollUp);
  if (icons & biMinimize) buttons.push_back(TitleButton::Minimize);
  if (icons & biMaximize) buttons.push_back(TitleButton::Maximize);
  buttons.push_back(TitleButton::Close);
  return buttons;
}

std::vector<SystemMenuEntry> systemMenu(BorderIcons icons, ShapeState state) {
  std::vector<SystemMenuEntry> items;
  if (icons & biMinimize) items.push_back({texts::kMenuMinimize, FrameCommand::Minimize, L""});
  if ((icons & biMaximize) && !state.maximized) items.push_back({texts::kMenuMaximize, FrameCommand::Maximize, L""});
  if (state.maximized || state.rolledUp) items.push_back({texts::kMenuRestore, FrameCommand::Restore, L""});
  if ((icons & biRollUp) && !state.rolledUp) items.push_back({texts::kMenuRollUp, FrameCommand::RollUp, L""});
  if (icons & biMinimizeToTray) items.push_back({texts::kMenuMinimizeToTray, FrameCommand::MinimizeToTray, L""});
  if (!items.empty()) items.push_back({L"-", FrameCommand::None, L""});
  items.push_back({texts::kMenuClose, FrameCommand::Close, texts::kAltF4});
  return items;
}

FrameCommand maximizeButtonCommand(ShapeState state) {
  return state.maximized ? FrameCommand::Restore : FrameCommand::Maximize;
}

void WindowShape::moveTo(int left, int top) {
  if (state_.maximized) return;
  bounds_ = {left, top, left + bounds_.width(), top + bounds_.height()};
}

void WindowShape::maximize(const win::Rect& workArea) {
  if (state_.maximized) return;
  // A rolled-up window is rolled down first: maximised means the whole area.
  maximisedFromRolledUp_ = state_.rolledUp;
  if (state_.rolledUp) toggleRollUp();
  normalBounds_ = bounds_;
  bounds_ = workArea;
  state_.maximized = true;
}

void WindowShape::restore() {
  if (!state_.maximized) {
    if (state_.rolledUp) toggleRollUp();
    return;
  }
  bounds_ = normalBounds_;
  state_ = {};
  maximisedFromRolledUp_ = false;
}

void WindowShape::toggleRollUp() {
  if (state_.maximized && maximisedFromRolledUp_) return;
  if (state_.rolledUp) {
    bounds_.bottom = bounds_.top + unrolledHeight_;
    state_.rolledUp = false;
  } else {
    unrolledHeight_ = bounds_.height();
    bounds_.bottom = bounds_.top + rolledHeight_;
    state_.rolledUp = true;
  }
}

void WindowShape::restoreFromMenu() {
  if (state_.rolledUp) {
    toggleRollUp();
  } else {
    restore();
  }
}

namespace {

constexpr bool inButtonOrder() {
  for (std::size_t i = 0; i < kTitleButtons.size(); ++i) {
    if (static_cast<std::size_t>(kTitleButtons[i].button) != i) return false;
  }
  return true;
}
static_assert(inButtonOrder(), "kTitleButtons is indexed by TitleButton");

}  // namespace

TitleButton symbolOf(FrameCommand command) {
  if (command == FrameCommand::Restore) return TitleButton::Maximize;
  for (const auto& b : kTitleButtons) {
    if (b.command == command) return b.button;
  }
  return TitleButton::Close;
}

}  // namespace ui
