/*
 * Wraps the standard thread sleep and the system clock read as plain functions that hold no state.
 */
#include "common/TimeUtils.h"

#include <chrono>
#include <ctime>
#include <thread>

void SleepMs(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int64_t GetTime64(int64_t* out) {
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  if (out) *out = now;
  return now;
}
