/*
 * Checks the clock and sleep helpers against the standard clocks: GetTime64 gives one value
 * through both its pointer and its result, and zero or negative sleeps are accepted.
 */
#include "common/TimeUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

TEST(TimeUtils, GetTime64AndSleepMs) {
  int64_t stored = 0;
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  const int64_t now = GetTime64(&stored);
  EXPECT_EQ(stored, now);
  EXPECT_GE(now, before);
  EXPECT_LE(now, before + 5);
  EXPECT_GE(GetTime64(nullptr), now);

  const auto start = std::chrono::steady_clock::now();
  SleepMs(0);
  SleepMs(-5);
  SleepMs(30);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}
