/*
 * Takes one CPU usage sample before and one after a thread has spun for 300 ms: the first must be
 * zero, the second a fraction above 0 and at most 1.
 */
#include "common/QVCpuUsage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(QVCpuUsage, FirstSampleIsZeroThenASpinningThreadShows) {
  QVCpuUsage usage;
  float system = -1, process = -1;
  usage.Sample(&system, &process);
  EXPECT_EQ(system, 0.0f);
  EXPECT_EQ(process, 0.0f);

  std::atomic<bool> stop{false};
  std::thread spinner([&] {
    // Volatile keeps the loop's work from being optimised away.
    volatile unsigned sink = 0;
    while (!stop) sink = sink + 1;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  stop = true;
  spinner.join();

  usage.Sample(&system, &process);
  EXPECT_GT(process, 0.0f);
  EXPECT_LE(process, 1.0f);
  EXPECT_GT(system, 0.0f);
  EXPECT_LE(system, 1.0f);
}
