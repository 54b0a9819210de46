#pragma once

// Child-window ids that the end-to-end tests press and read too.
namespace control_ids {

inline constexpr int kUsageLabel = 100;
// Clear of IDOK and IDCANCEL, which dialog keys send.
inline constexpr int kStartButton = 101;
inline constexpr int kStopButton = 102;
inline constexpr int kExitButton = 103;

}  // namespace control_ids
