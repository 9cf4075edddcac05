#pragma once
// Beat marks inside waveform values. A waveform value is a band-filtered
// sample well inside -50..50; the tempo estimator marks a tracked beat by
// adding kBeatMark and a restart of tracking by adding kBeatRestartMark
// (kBeatOtherMark is the third mark readers know). A value above 50 counts as
// a beat mark. Stateless; any thread.
#include <atomic>

constexpr float kBeatMark = 55.0f;
constexpr float kBeatRestartMark = 65.0f;
constexpr float kBeatOtherMark = 75.0f;
constexpr float kBeatMarkThreshold = 50.0f;

inline bool IsBeatMark(float v) { return v > kBeatMarkThreshold; }

// The value without its mark: 55 off a value in (50, 60), 65 off one in
// (60, 70), 75 off one in (70, 80); any other value (60 and 70 included)
// stays as it is.
inline float UnmarkBeat(float v) {
  if (v > 50.0f && v < 60.0f) return v - kBeatMark;
  if (v > 60.0f && v < 70.0f) return v - kBeatRestartMark;
  if (v > 70.0f && v < 80.0f) return v - kBeatOtherMark;
  return v;
}

// A deck's audio thread reads waveform values (and marks a missing beat) while
// the loader, the analysis or the GUI thread reads or writes them: an access
// that can meet another thread's goes through these (relaxed atomics).
inline float LoadWaveValue(const float* values, int i) {
  return std::atomic_ref<float>(const_cast<float*>(values)[i]).load(std::memory_order_relaxed);
}
inline void StoreWaveValue(float* values, int i, float v) {
  std::atomic_ref<float>(values[i]).store(v, std::memory_order_relaxed);
}
