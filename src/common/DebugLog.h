#pragma once
// The one log of the system: each call writes the line "-- qdl: " + message +
// "\n", the message cut at 4,000 characters. Safe on every thread, the audio
// threads included: it formats on the stack and takes no lock.

constexpr int kDebugLogMaxMessage = 4000;

void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs "Little Endian Machine" and returns 0.
int LogByteOrder();
