/*
 * Checks how long a frame pacer asks its caller to sleep after each swap. The swap times are made
 * up, so no real waiting takes place and the expected sleeps are exact to a nanosecond. A pacer
 * remembers earlier swaps, so the order of the times matters.
 */
#include "engine/time/frame_pacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Feeds swap times (seconds) and returns the sleep asked for after each.
std::vector<double> Sleeps(engine::FramePacer& pacer, const std::vector<double>& swaps) {
  std::vector<double> out;
  for (double t : swaps) out.push_back(pacer.AfterSwap(t));
  return out;
}

TEST(FramePacer, SleepsOnlyWhenFramesComeBackFasterThanTheRefresh) {
  const double p = 1.0 / 60.0;
  struct Case {
    const char* name;
    std::vector<double> swaps;
    std::vector<double> sleeps;
  };
  // With p near 16.667 ms, the first case swaps 2 ms apart and is asked to sleep 14.667 ms. Its
  // later swaps are a full p apart only because of that sleep, so the pacer must keep asking for
  // it. In the vsync case the last gap is 1 ms short of p and still asks for nothing.
  const Case cases[] = {
      // No vsync: a 2 ms frame, then the pacer's own schedule (sleep, 2 ms of work, swap).
      {"unbounded loop", {0.0, 0.002, p + 0.002, 2 * p + 0.002}, {0.0, p - 0.002, p - 0.002, p - 0.002}},
      {"vsync does the waiting", {0.0, p, 2 * p + 0.0005, 3 * p - 0.0005}, {0.0, 0.0, 0.0, 0.0}},
      {"slow frames", {0.0, 0.05, 0.1}, {0.0, 0.0, 0.0}},
      {"a slow frame then fast ones again", {0.0, 0.1, 0.101}, {0.0, 0.0, p - 0.001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::FramePacer pacer(60.0);
    const std::vector<double> got = Sleeps(pacer, c.swaps);
    ASSERT_EQ(got.size(), c.sleeps.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.sleeps[i], 1e-9) << "swap " << i;
  }
}

TEST(FramePacer, UnknownRefreshMeans60AndASleepNeverExceedsAPeriod) {
  // Divided as they stand, zero would give an endless period and infinity a period of zero.
  for (double hz : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_DOUBLE_EQ(engine::FramePacer(hz).Period(), 1.0 / 60.0) << hz;
  EXPECT_DOUBLE_EQ(engine::FramePacer(144.0).Period(), 1.0 / 144.0);
  engine::FramePacer pacer(60.0);
  pacer.AfterSwap(10.0);
  // The gap is -5 s, so a plain period minus gap would ask for about 5.017 s.
  EXPECT_LE(pacer.AfterSwap(5.0), pacer.Period()) << "a clock that went back asks for one period at most";
}

}  // namespace
