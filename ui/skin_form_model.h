#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "resources/texts.h"
#include "win/geometry.h"

namespace ui {

// Which title-bar commands the skinned frame offers.
enum BorderIcon : unsigned {
  biSystemMenu = 1u << 0,
  biMinimize = 1u << 1,
  biMaximize = 1u << 2,
  biRollUp = 1u << 3,
  biMinimizeToTray = 1u << 4,
};
using BorderIcons = unsigned;

enum class TitleButton { SystemMenu, MinimizeToTray, RollUp, Minimize, Maximize, Close };

// The title-bar buttons offered, from left to right: the system menu at the
// left end, then the right group ending with close.
std::vector<TitleButton> offeredButtons(BorderIcons icons);

enum class FrameCommand { None, Minimize, Maximize, Restore, RollUp, MinimizeToTray, Close, SystemMenu };

// Each title-bar button with what it does and the name a screen reader reads,
// in TitleButton order. A maximised window's maximise button restores, under
// the name kRestoreButton.
struct TitleButtonDesign {
  TitleButton button;
  FrameCommand command;
  const wchar_t* name;
};
inline constexpr std::array<TitleButtonDesign, 6> kTitleButtons{{
    {TitleButton::SystemMenu, FrameCommand::SystemMenu, texts::kSystemMenuButton},
    {TitleButton::MinimizeToTray, FrameCommand::MinimizeToTray, texts::kMinimizeToTrayButton},
    {TitleButton::RollUp, FrameCommand::RollUp, texts::kRollUpButton},
    {TitleButton::Minimize, FrameCommand::Minimize, texts::kMinimizeButton},
    {TitleButton::Maximize, FrameCommand::Maximize, texts::kMaximizeButton},
    {TitleButton::Close, FrameCommand::Close, texts::kCloseButton},
}};
inline constexpr std::size_t kTitleButtonCount = kTitleButtons.size();
// Where each title-bar button goes, by TitleButton; none where not offered.
using TitleButtonRects = std::array<std::optional<win::Rect>, kTitleButtonCount>;

// The title-bar button whose symbol stands for a command in the system menu.
TitleButton symbolOf(FrameCommand command);

struct ShapeState {
  bool maximized = false;
  bool rolledUp = false;
  friend bool operator==(const ShapeState&, const ShapeState&) = default;
};

struct SystemMenuEntry {
  std::wstring caption;  // "-" for the separator
  FrameCommand command;
  std::wstring shortcut;
};

// The system menu, built anew at each opening from the window's state.
std::vector<SystemMenuEntry> systemMenu(BorderIcons icons, ShapeState state);

// What the maximise button does in a state: maximise or restore.
FrameCommand maximizeButtonCommand(ShapeState state);

// The window's shape: normal, maximised, rolled up, or both, with the bounds
// each change must give back.
class WindowShape {
 public:
  WindowShape(const win::Rect& bounds, int rolledHeight) : bounds_(bounds), rolledHeight_(rolledHeight) {}

  const win::Rect& bounds() const { return bounds_; }
  ShapeState state() const { return state_; }

  // The window was moved while normal; remembered bounds follow.
  void moveTo(int left, int top);
  void maximize(const win::Rect& workArea);
  // Back to the bounds before maximising, unrolled.
  void restore();
  // A window that was rolled up and then maximised keeps its shape until it
  // is restored.
  void toggleRollUp();
  // "恢复(&R)" from the system menu: a rolled-up window is unrolled, a
  // maximised one restored.
  void restoreFromMenu();

 private:
  win::Rect bounds_;
  win::Rect normalBounds_;
  int unrolledHeight_ = 0;
  int rolledHeight_;
  ShapeState state_;
  bool maximisedFromRolledUp_ = false;
};

}  // namespace ui
