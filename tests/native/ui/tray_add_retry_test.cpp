#include <gtest/gtest.h>

#include <vector>

#include "ui/tray_add_retry.h"

namespace {

TEST(TrayAddRetry, WaitsLongerAfterEachRefusalUpToACeilingAndNeverGivesUp) {
  ui::TrayAddRetry retry;
  EXPECT_FALSE(retry.waiting());
  std::vector<unsigned> delays;
  for (int i = 0; i < 8; ++i) delays.push_back(retry.failed());
  EXPECT_EQ(delays, (std::vector<unsigned>{500, 1000, 2000, 4000, 8000, 8000, 8000, 8000}));
  EXPECT_TRUE(retry.waiting());
  // Still trying long after the log-on, at the ceiling.
  for (int i = 0; i < 10000; ++i) retry.failed();
  EXPECT_EQ(retry.failed(), 8000u);
}

TEST(TrayAddRetry, ASuccessStartsTheNextRoundFromTheFirstDelay) {
  ui::TrayAddRetry retry;
  retry.failed();
  retry.failed();
  retry.succeeded();
  EXPECT_FALSE(retry.waiting());
  EXPECT_EQ(retry.failed(), 500u);
  EXPECT_EQ(retry.failed(), 1000u);
}

}  // namespace
