#pragma once
// Sleep and wall-clock wrappers. Any thread.
#include <cstdint>

// Suspends the calling thread for that many milliseconds (none for 0 or less).
void SleepMs(int milliseconds);
// Seconds since 1 January 1970 UTC; also stored through out when not null.
int64_t GetTime64(int64_t* out);
