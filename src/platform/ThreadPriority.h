#pragma once
// Thread priorities of the desktop scheduler mapped onto Linux scheduling, best
// effort: idle (-15 and below) is SCHED_IDLE; lowest (-2) and below normal (-1)
// are nice 10 and 5; normal (0) is nice 0; above normal (1) and highest (2 to
// 14) are nice -5 and -10; time-critical (15 and above) is SCHED_FIFO, else the
// highest nice the system allows.

namespace platform {

// Applies the priority to the calling thread. False when the system refused
// (the thread then keeps what it had).
bool SetCallerThreadPriority(int systemPriority);

}  // namespace platform
