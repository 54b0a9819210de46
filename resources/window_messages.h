#pragma once

// The program's own window messages and timers. The tests post the tray
// icon's notices with the same number, as the shell does.
namespace window_messages {

// WM_APP + 1: the notification area's notices about our icon.
inline constexpr unsigned kTrayCallback = 0x8000 + 1;
// Registered by the shell; sent when the taskbar is created again.
inline constexpr const wchar_t* kTaskbarCreated = L"TaskbarCreated";

}  // namespace window_messages

namespace timer_ids {

inline constexpr unsigned kButtonFade = 1;
inline constexpr unsigned kCaptionFade = 2;
inline constexpr unsigned kTrayAddRetry = 3;

}  // namespace timer_ids
