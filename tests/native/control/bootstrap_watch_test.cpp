/*
 * Tests BootstrapWatch, which turns a launch time, control connection events, bootstrap status
 * reports and clock readings into an outcome: Waiting, Done, Stalled, or a control failure
 * (NoControl, ControlSilent, ControlLost). Most tests build a watch at kLaunch and mark the
 * control connection ready through ready(). They then call seen() with statuses made by progress()
 * and problem(), and tick() with later clock readings. Each step checks the returned outcome,
 * nextDecisionAt(), latest(), problem() or stalledForMs(). Where a test goes on past a decision,
 * it expects the decided outcome to stay.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "control/bootstrap_watch.h"

namespace {

using relay::BootstrapStatus;
using relay::BootstrapWatch;
using relay::kControlWaitMs;
using relay::kQuietStallMs;
using relay::kWarnedStallMs;
using relay::Recommendation;
using Outcome = BootstrapWatch::Outcome;

constexpr std::uint64_t kLaunch = 5'000'000;  // the clock's reading at the launch: any value

// Sets only progress and tag; every other field of the status keeps its default.
BootstrapStatus progress(int percent, const char* tag = "conn") {
  BootstrapStatus status;
  status.progress = percent;
  status.tag = tag;
  return status;
}

// Builds a progress report at the same percent that also carries a warning with a fixed reason.
// The count lets a test check which warning was kept: the one at 103 expects the later count, 11.
BootstrapStatus problem(int percent, Recommendation recommendation, int count = 1) {
  BootstrapStatus status = progress(percent);
  status.problem = true;
  status.warning = "Connection refused";
  status.reason = "CONNECTREFUSED";
  status.count = count;
  status.recommendation = recommendation;
  return status;
}

// A watch whose control connection came up one second after the launch.
BootstrapWatch ready(std::uint64_t at = kLaunch + 1'000) {
  BootstrapWatch watch(kLaunch);
  // Marking the control connection ready at `at` ends the control wait and starts the progress
  // bound from that time (see the test at 159).
  watch.controlReady(at);
  return watch;
}

// Percentages below 100 keep the watch Waiting, even 95; only 100 with tag "done" decides Done.
TEST(BootstrapWatch, DoneAtAHundredPercentAndNotBefore) {
  BootstrapWatch watch = ready();
  std::uint64_t now = kLaunch + 1'000;
  for (int percent : {0, 5, 10, 45, 75, 90, 95}) {
    // `now += 500` inside the call moves the clock forward before each report, so the reports
    // arrive at +1500, +2000, … +4500.
    EXPECT_EQ(watch.seen(progress(percent), now += 500), Outcome::Waiting) << percent;
  }
  EXPECT_EQ(watch.seen(progress(100, "done"), now += 500), Outcome::Done);
  EXPECT_EQ(watch.latest().tag, "done");
  // Decided: later news and time change nothing.
  EXPECT_EQ(watch.seen(problem(100, Recommendation::Warn), now), Outcome::Done);
  EXPECT_EQ(watch.tick(now + kQuietStallMs * 2), Outcome::Done);
  EXPECT_EQ(watch.controlClosed(), Outcome::Done);
  // No deadline is left once the watch has decided, so nextDecisionAt() is empty.
  EXPECT_FALSE(watch.nextDecisionAt());
}

TEST(BootstrapWatch, AlreadyDoneWhenThePhaseAnswerSaysSo) {
  BootstrapWatch watch = ready();
  EXPECT_EQ(watch.seen(progress(100, "done"), kLaunch + 1'100), Outcome::Done);
}

TEST(BootstrapWatch, NoProgressForTheLongBoundIsAStall) {
  BootstrapWatch watch = ready();
  const std::uint64_t at = kLaunch + 2'000;
  // The first report, at +2000, restarts the quiet bound from the report rather than from
  // controlReady at +1000.
  watch.seen(progress(5), at);
  ASSERT_EQ(watch.nextDecisionAt(), at + kQuietStallMs);
  // The same percentage again is no progress.
  EXPECT_EQ(watch.seen(progress(5), at + kQuietStallMs / 2), Outcome::Waiting);
  EXPECT_EQ(watch.tick(at + kQuietStallMs - 1), Outcome::Waiting);
  // The bound is inclusive: one before it is still Waiting, and exactly at it the watch stalls.
  EXPECT_EQ(watch.tick(at + kQuietStallMs), Outcome::Stalled);
  // Measured from the last real progress at `at` to the tick, which here is exactly kQuietStallMs.
  EXPECT_EQ(watch.stalledForMs(), kQuietStallMs);
  EXPECT_EQ(watch.latest().progress, 5);
  EXPECT_FALSE(watch.problem()) << "Tor reported none";
}

TEST(BootstrapWatch, ASlowLinkThatKeepsProgressingIsNeverCutOff) {
  BootstrapWatch watch = ready();
  std::uint64_t now = kLaunch + 1'000;
  // Each step comes just before the bound, for far longer than the bound.
  for (int percent = 1; percent < 100; percent += 7) {
    now += kQuietStallMs - 1;
    EXPECT_EQ(watch.tick(now), Outcome::Waiting) << percent;
    EXPECT_EQ(watch.seen(progress(percent), now), Outcome::Waiting) << percent;
  }
  EXPECT_GT(now - kLaunch, 10 * kQuietStallMs);
  EXPECT_EQ(watch.seen(progress(100, "done"), now + 1), Outcome::Done);
}

TEST(BootstrapWatch, AWarningThenNoProgressStallsSooner) {
  BootstrapWatch watch = ready();
  const std::uint64_t warnedAt = kLaunch + 60'000;
  watch.seen(progress(5), kLaunch + 2'000);
  // The warning at the same 5% sets a shorter deadline counted from the warning: warnedAt +
  // kWarnedStallMs.
  EXPECT_EQ(watch.seen(problem(5, Recommendation::Warn, 10), warnedAt), Outcome::Waiting);
  EXPECT_EQ(watch.nextDecisionAt(), warnedAt + kWarnedStallMs);
  // Later warnings do not put the end off.
  watch.seen(problem(5, Recommendation::Warn, 11), warnedAt + kWarnedStallMs - 10);
  EXPECT_EQ(watch.tick(warnedAt + kWarnedStallMs - 1), Outcome::Waiting);
  EXPECT_EQ(watch.tick(warnedAt + kWarnedStallMs), Outcome::Stalled);
  ASSERT_TRUE(watch.problem());
  EXPECT_EQ(watch.problem()->count, 11);
  // The stall time counts from the last progress at +2000, not from the warning at +60000.
  EXPECT_EQ(watch.stalledForMs(), warnedAt + kWarnedStallMs - (kLaunch + 2'000));
  static_assert(kWarnedStallMs < kQuietStallMs);
}

TEST(BootstrapWatch, ProgressAfterAWarningClearsIt) {
  BootstrapWatch watch = ready();
  const std::uint64_t warnedAt = kLaunch + 20'000;
  // A warning with no progress report before it; progress after it must clear the problem.
  watch.seen(problem(5, Recommendation::Warn, 10), warnedAt);
  const std::uint64_t movedAt = warnedAt + kWarnedStallMs - 1;
  EXPECT_EQ(watch.seen(progress(10, "conn_done"), movedAt), Outcome::Waiting);
  EXPECT_FALSE(watch.problem()) << "the problem was overcome";
  EXPECT_EQ(watch.tick(warnedAt + kWarnedStallMs * 3), Outcome::Waiting);
  // After the cleared warning, only the quiet bound from movedAt is left.
  EXPECT_EQ(watch.nextDecisionAt(), movedAt + kQuietStallMs);
}

TEST(BootstrapWatch, IgnoredProblemsAreNoFailure) {
  BootstrapWatch watch = ready();
  const std::uint64_t start = kLaunch + 1'000;
  watch.seen(progress(5), start);
  for (int count = 1; count < 50; ++count) {
    // Problems recommended as Ignore neither set the short bound nor restart the quiet one, even
    // when 49 of them arrive.
    EXPECT_EQ(watch.seen(problem(5, Recommendation::Ignore, count), start + count * 1'000), Outcome::Waiting);
  }
  EXPECT_EQ(watch.nextDecisionAt(), start + kQuietStallMs) << "only the long bound applies";
  EXPECT_EQ(watch.tick(start + kQuietStallMs - 1), Outcome::Waiting);
  EXPECT_EQ(watch.tick(start + kQuietStallMs), Outcome::Stalled);
  ASSERT_TRUE(watch.problem());
  // The stored problem is the last Ignore warning, so a stall can still show what Tor reported.
  EXPECT_EQ(watch.problem()->recommendation, Recommendation::Ignore);
}

TEST(BootstrapWatch, AControlConnectionThatNeverComesIsToldApart) {
  BootstrapWatch watch(kLaunch);
  // Without controlReady, the only deadline is the control wait from the launch.
  EXPECT_EQ(watch.nextDecisionAt(), kLaunch + kControlWaitMs);
  EXPECT_EQ(watch.tick(kLaunch + kControlWaitMs - 1), Outcome::Waiting);
  EXPECT_EQ(watch.tick(kLaunch + kControlWaitMs), Outcome::NoControl);

  BootstrapWatch none(kLaunch);
  // Closing before the port file was ever found gives NoControl, not ControlLost.
  EXPECT_EQ(none.controlClosed(), Outcome::NoControl) << "no port file: nothing to follow";

  // Once the port file came, its channel must come into use.
  BootstrapWatch found(kLaunch);
  // Once the port file has been found, a timeout reads as ControlSilent and a close reads as
  // ControlLost.
  found.controlFound();
  EXPECT_EQ(found.tick(kLaunch + kControlWaitMs), Outcome::ControlSilent);
  BootstrapWatch closed(kLaunch);
  closed.controlFound();
  EXPECT_EQ(closed.controlClosed(), Outcome::ControlLost);
}

TEST(BootstrapWatch, AControlConnectionLostOnTheWayIsToldApart) {
  BootstrapWatch watch = ready();
  watch.seen(progress(45, "requesting_descriptors"), kLaunch + 3'000);
  // A close after ready gives ControlLost; the last status is still kept for reporting.
  EXPECT_EQ(watch.controlClosed(), Outcome::ControlLost);
  EXPECT_EQ(watch.latest().progress, 45);
  EXPECT_EQ(watch.tick(kLaunch + kQuietStallMs * 2), Outcome::ControlLost);
}

TEST(BootstrapWatch, TheProgressBoundStartsWhenTheControlConnectionIsReady) {
  const std::uint64_t readyAt = kLaunch + kControlWaitMs - 1;
  BootstrapWatch watch = ready(readyAt);
  // The control wait was met one before its end, so twice the wait passes with no NoControl.
  EXPECT_EQ(watch.tick(kLaunch + kControlWaitMs * 2), Outcome::Waiting) << "the control wait is over";
  EXPECT_EQ(watch.nextDecisionAt(), readyAt + kQuietStallMs);
  EXPECT_EQ(watch.tick(readyAt + kQuietStallMs), Outcome::Stalled);
}

TEST(BootstrapWatch, AClockThatGoesBackIsNoTimePassed) {
  BootstrapWatch watch = ready();
  watch.seen(progress(5), kLaunch + 10'000);
  // tick(0) is far below kLaunch. An elapsed time taken by plain unsigned subtraction would wrap
  // to a huge value and stall, so Waiting here shows that backward readings count as no time
  // passed.
  EXPECT_EQ(watch.tick(kLaunch), Outcome::Waiting);
  EXPECT_EQ(watch.tick(0), Outcome::Waiting);
}

}  // namespace
