#include "ui/fade_clock.h"

namespace ui {

void FadeClock::start(std::uint32_t now, int durationMs) {
  start_ = now;
  duration_ = durationMs;
  running_ = durationMs > 0;
}

double FadeClock::progress(std::uint32_t now) const {
  if (!running_) return 1.0;
  const std::uint32_t elapsed = now - start_;
  if (elapsed >= static_cast<std::uint32_t>(duration_)) return 1.0;
  return static_cast<double>(elapsed) / duration_;
}

}  // namespace ui
