#pragma once

#include <array>

#include "ui/message_layout.h"

// The main window's stored layout, at the design text height of 12 pixels.
namespace design {

inline constexpr int kClientWidth = 390;
inline constexpr int kClientHeight = 228;
inline constexpr int kDesignLeft = 192;
inline constexpr int kDesignTop = 114;
inline constexpr int kDesignTextHeight = 12;

inline constexpr ui::Rect kLabel{16, 8, 16 + 360, 8 + 156};

enum class Command { Start, Stop, Exit };

struct ButtonDesign {
  const wchar_t* caption;
  Command command;
  int left;
  int top;
  int width;
  int height;  // without a skin; the skin's button picture sets it otherwise
  int tabOrder;
};

// In their row from left to right.
inline constexpr std::array<ButtonDesign, 3> kButtons{{
    {L"启动代理", Command::Start, 41, 198, 99, 25, 0},
    {L"停止代理", Command::Stop, 145, 198, 99, 25, 2},
    {L"退出系统", Command::Exit, 249, 198, 99, 25, 1},
}};

// The buttons in tab order: start, exit, stop.
std::array<ButtonDesign, 3> buttonsInTabOrder();

// A stored length on a system whose text height for the window's font is
// `textHeight` (rounded as the platform's MulDiv does).
int scaled(int value, int textHeight);

// A button's bounds: the skin's button height when there is one, the stored
// height otherwise; scaled by the text height.
ui::Rect buttonBounds(const ButtonDesign& button, int skinButtonHeight, int textHeight);

}  // namespace design

namespace design {

struct Point {
  int x = 0;
  int y = 0;
};

// The first show centres the window on the desktop (all monitors), never
// above or left of the desktop's top-left corner.
Point desktopCentre(const ui::Rect& desktop, int width, int height);

}  // namespace design
