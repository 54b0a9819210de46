#include <gtest/gtest.h>

#include "ui/fade_clock.h"

namespace {

TEST(FadeClock, ProgressRunsFromZeroToOneOverTheDuration) {
  const struct {
    const char* what;
    std::uint32_t start;
    int duration;
    std::uint32_t now;
    double progress;
  } cases[] = {
      {"at the start", 1000, 200, 1000, 0.0},
      {"half way", 1000, 200, 1100, 0.5},
      {"done", 1000, 200, 1200, 1.0},
      {"long after", 1000, 200, 90000, 1.0},
      {"across the tick count's wrap", 0xFFFFFF9Cu, 200, 0, 0.5},
      {"no duration is no fade", 1000, 0, 1000, 1.0},
      {"a negative duration too", 1000, -5, 1000, 1.0},
  };
  for (const auto& c : cases) {
    ui::FadeClock clock;
    clock.start(c.start, c.duration);
    EXPECT_DOUBLE_EQ(clock.progress(c.now), c.progress) << c.what;
  }
}

TEST(FadeClock, AStoppedOrUnstartedFadeIsComplete) {
  ui::FadeClock clock;
  EXPECT_DOUBLE_EQ(clock.progress(5), 1.0);
  clock.start(0, 100);
  clock.stop();
  EXPECT_DOUBLE_EQ(clock.progress(10), 1.0);
}

}  // namespace
