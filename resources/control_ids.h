#pragma once

// Child-window ids that the end-to-end tests press and read too.
namespace control_ids {

inline constexpr int kUsageLabel = 100;
// Clear of IDOK and IDCANCEL, which dialog keys send.
inline constexpr int kStartButton = 101;
inline constexpr int kStopButton = 102;
inline constexpr int kExitButton = 103;

// A message box: its OK button is IDOK, so that Enter presses it.
inline constexpr int kBoxOk = 1;
inline constexpr int kBoxText = 100;
inline constexpr int kBoxIcon = 101;

// The title-bar buttons take the ids from here on, in TitleButton order.
inline constexpr int kFirstTitleButton = 201;

}  // namespace control_ids
