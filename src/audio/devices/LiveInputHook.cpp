/*
 * Holds one installable function pointer, loaded once per lookup so the null check and the call
 * see the same function; the capacity is 0 whenever no buffer results.
 */
#include "audio/devices/LiveInputHook.h"

#include <atomic>

namespace {
std::atomic<TQVLiveInputBufferFn> g_liveInputBuffer{nullptr};
}

void SetLiveInputBufferHook(TQVLiveInputBufferFn fn) { g_liveInputBuffer = fn; }

float* GetLiveInputBuffer(CLiveInputSource* input, int* capacityFrames) {
  *capacityFrames = 0;
  const TQVLiveInputBufferFn fn = g_liveInputBuffer.load();
  if (!input || !fn) return nullptr;
  float* buffer = fn(input, capacityFrames);
  if (!buffer) *capacityFrames = 0;
  return buffer;
}
