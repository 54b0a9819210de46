#pragma once

#include <array>
#include <optional>

#include "resources/control_ids.h"
#include "resources/texts.h"
#include "win/geometry.h"

// The main window's stored layout, at the design text height of 12 pixels.
namespace design {

inline constexpr int kClientWidth = 390;
inline constexpr int kClientHeight = 228;
inline constexpr int kDesignLeft = 192;
inline constexpr int kDesignTop = 114;
inline constexpr int kDesignTextHeight = 12;

inline constexpr win::Rect kLabel{16, 8, 16 + 360, 8 + 156};

// What the user can ask of the main window, by its buttons or the tray menu.
enum class Command { ShowWindow, Start, Stop, About, Exit };

struct ButtonDesign {
  const wchar_t* caption;
  Command command;
  int id;
  int left;
  int top;
  int width;
  int height;  // without a skin; the skin's button picture sets it otherwise
  int tabOrder;
};

// In their row from left to right.
inline constexpr std::array<ButtonDesign, 3> kButtons{{
    {texts::kStartItem, Command::Start, control_ids::kStartButton, 41, 198, 99, 25, 0},
    {texts::kStopItem, Command::Stop, control_ids::kStopButton, 145, 198, 99, 25, 2},
    {texts::kExitItem, Command::Exit, control_ids::kExitButton, 249, 198, 99, 25, 1},
}};

// The buttons in tab order: start, exit, stop.
std::array<ButtonDesign, 3> buttonsInTabOrder();

// The tray menu from top to bottom; a separator has no command.
struct TrayItemDesign {
  const wchar_t* caption;
  const wchar_t* shortcutText;
  std::optional<Command> command;
};

inline constexpr std::array<TrayItemDesign, 6> kTrayItems{{
    {texts::kShowWindow, L"", Command::ShowWindow},
    {texts::kStartItem, L"", Command::Start},
    {texts::kStopItem, L"", Command::Stop},
    {texts::kAboutItem, L"", Command::About},
    {L"-", L"", std::nullopt},
    {texts::kExitItem, texts::kAltF4, Command::Exit},
}};

// A stored length on a system whose text height for the window's font is
// `textHeight` (rounded as the platform's MulDiv does).
int scaled(int value, int textHeight);

// A button's bounds: the skin's button height when there is one, the stored
// height otherwise; scaled by the text height.
win::Rect buttonBounds(const ButtonDesign& button, int skinButtonHeight, int textHeight);

}  // namespace design
