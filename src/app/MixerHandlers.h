#pragma once
// Mixer and effect handlers (control callbacks). GUI thread.
#include <atomic>

// Raised by the recorder when a write failed; the GUI tick switches the
// recording off and tells the user.
extern std::atomic<int> g_recordingFailed;
