#pragma once

#include <cstdint>

namespace ui {

// One step of every fade's timer.
inline constexpr unsigned kFadeFrameMs = 15;

// How far a cross-fade has gone, by the system's millisecond tick count
// (which wraps after 49 days; the difference still holds).
class FadeClock {
 public:
  // A duration of 0 or less is no fade at all.
  void start(std::uint32_t now, int durationMs);
  void stop() { running_ = false; }
  // 0 at the start, rising to 1 once the duration has passed; 1 when stopped.
  double progress(std::uint32_t now) const;

 private:
  std::uint32_t start_ = 0;
  int duration_ = 0;
  bool running_ = false;
};

}  // namespace ui
